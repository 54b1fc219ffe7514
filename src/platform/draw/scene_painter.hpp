// What a frame of a scene shows, worked out once for every renderer (the desktop's SDL renderer,
// the page's canvas): the scene walked through its camera in drawing order — every active object
// in hierarchy order, its pictures, labels, sliders and text fields — with each part placed in
// screen pixels. A renderer implements ScenePainter and turns the parts into its own drawing;
// only how a picture or a label becomes pixels is its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/draw/draw_math.hpp"
#include "platform/engine/scene.hpp"
#include "platform/engine/ui.hpp"

namespace zoki::draw {

/// A picture: `rect` is where the whole picture goes, before its fill amount; `shown` is what
/// of it shows. `sprite` is the image's own sprite, null for a slider's parts (named only).
struct PicturePart {
  const GameObject* owner = nullptr;
  bool sliderPart = false;
  const Sprite* sprite = nullptr;
  std::string_view name;
  PixelRect rect;
  PixelRect shown;
  Color color;
  double angle = 0.0;
  Image::FillMethod method = Image::FillMethod::Horizontal;
  float amount = 1.0f;
  bool flipX = false;
  bool flipY = false;
  float cropW = 1.0f;  // the centre part of the picture shown (Image::cropWidth, cropHeight)
  float cropH = 1.0f;
};

/// A picture without a sprite: a rectangle of its colour. `shown` as for a picture; `fill` is the
/// rectangle to fill, which the fill amount may leave empty (`filled` false).
struct RectanglePart {
  const GameObject* owner = nullptr;
  PixelRect shown;
  PixelRect fill;
  bool filled = true;
  Color color;
};

/// Lines of text `linePixels` high, placed in `box` by `align`; `field` for a text field's text.
struct LabelPart {
  const GameObject* owner = nullptr;
  bool field = false;
  std::string_view text;
  PixelRect box;
  float linePixels = 0.0f;
  Text::Align align = Text::Align::Center;
  Color color;
  double angle = 0.0;
};

class ScenePainter {
 public:
  virtual ~ScenePainter() = default;
  virtual void Picture(const PicturePart& part) = 0;
  virtual void Rectangle(const RectanglePart& part) = 0;
  virtual void Label(const LabelPart& part) = 0;
  /// A text field and where it takes its input, before the label of what it holds (if any).
  virtual void Field(const InputField& /*field*/, const PixelRect& /*spot*/) {}
  /// A sprite's size in world units from the sprite manifest; false when it has none.
  virtual bool SpriteUnits(std::string_view name, float& w, float& h) const = 0;
};

/// Walks `scene` through `camera` on a screen of screenW × screenH and hands every part to
/// `painter`, in drawing order.
void PaintScene(const Scene& scene, const Camera& camera, float screenW, float screenH, ScenePainter& painter);

/// A slider's three pictures — track, fill, handle — where they go and how much of each shows.
/// The track's pictures keep their own proportions (their manifest sizes) along its width.
struct SliderPicture {
  const char* name;
  PixelRect rect;
  float amount;
};
std::array<SliderPicture, 3> SliderParts(const Slider& slider, const Camera& camera, float screenW, float screenH,
                                         const ScenePainter& units);

/// Both edges rounded, so that neighbouring pictures meet without gaps or overlaps.
PixelRect Snap(const PixelRect& r);

/// The pixels of a w × h picture that show when only its centre, cropW × cropH of it, is kept.
SourceRect CentrePart(int w, int h, float cropW, float cropH);

/// How a picture of `part`'s size is brought to the w × h it is drawn at: shrunk smoothly,
/// enlarged pixel for pixel (a picture kept at a lower density than it is drawn at, as the
/// backdrops are), or left as it is when it is about that size already.
enum class Resample { Keep, Shrink, Enlarge };
Resample ResampleFor(int w, int h, const SourceRect& part);

/// What stands where a picture cannot be drawn: a grey box with a light outline and, when it is
/// big enough, the sprite's name as its caption (lines `captionLine` high; 0 for none).
struct Placeholder {
  PixelRect box;  // snapped
  std::uint8_t fillAlpha = 0;
  float captionLine = 0.0f;
};
Placeholder PlaceholderFor(const PixelRect& dst, std::uint8_t alpha, float pixelsPerUnit);
inline constexpr Color kPlaceholderFill{96.0f / 255.0f, 96.0f / 255.0f, 104.0f / 255.0f, 1.0f};
inline constexpr Color kPlaceholderOutline{220.0f / 255.0f, 220.0f / 255.0f, 220.0f / 255.0f, 1.0f};

/// The top left corner, in whole pixels, of a label w × h pixels placed in `box` by `align`
/// (centred across for Center, and always centred down).
struct PixelPoint {
  int x = 0;
  int y = 0;
};
PixelPoint LabelOrigin(const PixelRect& box, int w, int h, Text::Align align);

/// What a text field shows: its text (one dot a character for a password) and, while it has the
/// focus, the caret.
std::string FieldText(const InputField& field);

}  // namespace zoki::draw
