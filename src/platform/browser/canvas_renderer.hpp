// Draws a Scene through its main camera into the page's 2D canvas.
//
// The C++ side walks the scene exactly as the desktop renderer does (background, then every
// active object in hierarchy order: picture, label, slider, text field) and writes one compact
// list of drawing commands; one call a frame hands the list to the page's script
// (library_zoki.js), which draws it. Pictures and label texts are named once by number, so a
// steady frame passes numbers only. The page decodes the PNGs itself; a sprite the manifest
// does not know draws as a grey box with its name, as on the desktop.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/scene.hpp"
#include "platform/engine/ui.hpp"
#include "platform/sdl/draw_math.hpp"

namespace zoki::browser {

/// The opcodes of the list, shared with library_zoki.js (ZokiCanvas.draw).
enum class DrawOp : int {
  Clear = 1,     // r g b
  Fill = 2,      // x y w h r g b a
  Outline = 3,   // x y w h r g b a
  Picture = 4,   // sprite x y w h sx sy sw sh r g b a angle pivotX pivotY flipX flipY
  Label = 5,     // text x y w h linePx align r g b a angle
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

  /// The text fields the last list drew: where (screen pixels), which has the focus, and which
  /// hide what is typed. The page puts its keyboard's text entry there.
  struct FieldSpot {
    sdl::PixelRect box;
    bool focused = false;
    bool password = false;
  };
  const std::vector<FieldSpot>& fields() const { return fields_; }
  std::size_t labelsNamed() const { return texts_.size(); }

 private:
  int SpriteId(std::string_view name);
  int TextId(std::string_view text);
  /// The manifest's size of a sprite in world units; false when it has none.
  bool Units(std::string_view name, float& w, float& h);

  void Put(DrawOp op, std::initializer_list<float> args);
  void DrawImage(const Image& img, const Camera& cam);
  void Blit(std::string_view sprite, const sdl::PixelRect& dst, Color color, double angle, Image::FillMethod method,
            float fill, bool flipX, bool flipY);
  void Placeholder(std::string_view name, const sdl::PixelRect& dst, std::uint8_t alpha);
  void Label(std::string_view text, const sdl::PixelRect& box, float linePixels, Text::Align align, Color color,
             double angle);
  void DrawText(const Text& txt, const Camera& cam);
  void DrawSlider(const Slider& s, const Camera& cam);
  void DrawField(const InputField& f, const GameObject& o, const Camera& cam);

  struct SpriteInfo {
    int id = 0;
    bool known = false;  // in the manifest
    float w = 1.0f;
    float h = 1.0f;
  };
  // The page names sprites and texts by number for every renderer alike (the game's and the
  // headless shots'), so the tables are shared.
  static std::map<std::string, SpriteInfo, std::less<>> sprites_;
  static std::map<std::string, int, std::less<>> texts_;
  std::vector<float> cmds_;
  std::vector<FieldSpot> fields_;
  float ppu_ = 1.0f;
  float screenW_ = 0.0f;
  float screenH_ = 0.0f;
};

}  // namespace zoki::browser
