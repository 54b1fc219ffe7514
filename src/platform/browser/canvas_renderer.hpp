// Draws a Scene through its main camera into the page's 2D canvas.
//
// The scene is walked as the desktop renderer walks it (platform/draw's PaintScene: the same
// parts in the same places) and written as one compact list of drawing commands; one call a
// frame hands the list to the page's script (library_zoki.js), which draws it. Pictures and
// labels are named once by number, so a steady frame passes numbers only.
//
// - Pictures: the page decodes the PNGs itself. The part shown (a backdrop's centre, a fill) is
//   worked out here in the picture's own pixels; a picture drawn larger than it is kept is
//   enlarged pixel for pixel, one drawn smaller is shrunk smoothly, as the desktop brings its
//   pictures to size. A sprite the manifest does not know draws as a grey box with its name.
// - Labels: in the game's pixel font, laid out here (platform/font, as on the desktop) and drawn
//   by the page from the same atlas into a picture of its own once per text, size and alignment;
//   a character the font lacks comes from the page's own sans-serif face in its cell. Without the
//   pixel font, labels are the page's sans-serif text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw/draw_math.hpp"
#include "platform/draw/scene_painter.hpp"
#include "platform/engine/scene.hpp"
#include "platform/engine/ui.hpp"
#include "platform/font/pixel_font.hpp"

namespace zoki::browser {

/// The opcodes of the list, shared with library_zoki.js (ZokiCanvas.draw).
enum class DrawOp : int {
  Clear = 1,     // r g b
  Fill = 2,      // x y w h r g b a
  Outline = 3,   // x y w h r g b a
  Picture = 4,   // sprite x y w h sx sy sw sh r g b a angle pivotX pivotY flipX flipY smooth
  Label = 5,     // text x y w h linePx align r g b a angle          (the page's face)
  Lettering = 6, // label x y r g b a angle pivotX pivotY            (the pixel font)
};

class CanvasRenderer {
 public:
  /// Builds the list for a screen of screenW × screenH pixels (the canvas's backing size).
  void Build(const Scene& scene, float screenW, float screenH);
  /// Builds the list and draws it on the page's canvas.
  void Draw(const Scene& scene, float screenW, float screenH);
  /// Builds the list and draws it on a canvas of its own, kept by the page under `path` as a PNG.
  bool Shot(const Scene& scene, int width, int height, const std::string& path);

  const std::vector<float>& commands() const { return cmds_; }
  std::size_t labelsNamed() const { return texts_.size() + letterings_.size(); }

  /// The text fields the last list drew: where (screen pixels), which has the focus, and which
  /// hide what is typed. The page puts its keyboard's text entry there.
  struct FieldSpot {
    draw::PixelRect box;
    bool focused = false;
    bool password = false;
  };
  const std::vector<FieldSpot>& fields() const { return fields_; }

 private:
  class Painter;
  struct SpriteInfo {
    int id = 0;
    bool known = false;  // in the manifest
    float w = 1.0f;      // world units
    float h = 1.0f;
    int pixelsW = 0;     // the decoded picture (0: none)
    int pixelsH = 0;
  };
  const SpriteInfo& SpriteNamed(std::string_view name);
  int TextId(std::string_view text);

  void Put(DrawOp op, std::initializer_list<float> args);
  void Picture(const draw::PicturePart& part);
  void Placeholder(std::string_view name, const draw::PixelRect& dst, std::uint8_t alpha);
  void Label(std::string_view text, const draw::PixelRect& box, float linePixels, Text::Align align, Color color,
             double angle);
  /// The pixel font's picture of `text` at that size (named to the page on first use); null
  /// without the font.
  struct Lettering {
    int id = 0;
    int w = 0;
    int h = 0;
    std::uint64_t lastUsed = 0;
  };
  const Lettering* LetteringOf(std::string_view text, int linePixels, Text::Align align);
  /// Drops letterings not drawn for a while, once there are many.
  static void ForgetUnused();

  // The page names sprites, texts and letterings by number for every renderer alike (the
  // game's, the headless shots' and the capture's), so the tables are shared.
  static std::map<std::string, SpriteInfo, std::less<>> sprites_;
  static std::map<std::string, int, std::less<>> texts_;
  struct LetteringKey {
    std::string text;
    int px;
    int align;
    friend bool operator<(const LetteringKey& a, const LetteringKey& b) {
      if (a.px != b.px) return a.px < b.px;
      if (a.align != b.align) return a.align < b.align;
      return a.text < b.text;
    }
  };
  static std::map<LetteringKey, Lettering> letterings_;
  static int nextLettering_;
  static std::uint64_t frame_;
  /// The pixel font, read at first use from the page's copy of its metrics; none when the
  /// page has no atlas for it.
  static const font::PixelFont* Font();

  std::vector<float> cmds_;
  std::vector<FieldSpot> fields_;
  float ppu_ = 1.0f;
  float screenW_ = 0.0f;
  float screenH_ = 0.0f;
};

}  // namespace zoki::browser
