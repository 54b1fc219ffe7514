// Draws a Scene through its main camera onto an SDL_Renderer: the window's, or a software
// renderer on a surface; the same code for both.
//
// What a scene shows first (its pictures, decoded at the size they are drawn, and the font) is
// prepared as tasks of the task runner, when there is one: the window starts them as soon as the
// scene has loaded and shows the first frame once their replies are in. Without a task runner
// (shots, tests) they are prepared at once.
//
// The camera's background fills the screen, then every active object in hierarchy order draws
// its picture, label, slider and text field, as platform/draw's PaintScene lays them out (the
// page's canvas renderer draws from the same walk). Nothing is letterboxed: the camera shows what its
// size gives on a screen of that shape. Pictures are loaded once by sprite name through the
// manifest, at the size they are drawn; a sprite without a picture draws as a grey box with its
// name, logged once.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/scene.hpp"
#include "platform/engine/ui.hpp"
#include "platform/draw/draw_math.hpp"
#include "platform/draw/scene_painter.hpp"
#include "platform/sdl/sprite_library.hpp"
#include "platform/sdl/text_painter.hpp"
#include "platform/tasks.hpp"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace zoki::sdl {

struct RendererConfig {
  std::string assetDir;   // holds sprites/sprites.tsv and the PNGs
  std::string fontFile;   // empty: FindFontFile's choice
};

class SceneRenderer {
 public:
  SceneRenderer(SDL_Renderer* renderer, const RendererConfig& config, TaskRunner* tasks = nullptr);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  /// Draws the whole picture for a screen of screenW × screenH pixels (the renderer's output).
  /// Does not present. The first Draw, and the first after the screen's density changed,
  /// prepares what the scene shows if Prepare has not.
  void Draw(const Scene& scene, float screenW, float screenH);
  /// Starts preparing every picture `scene` shows at this screen size that is not loaded yet.
  void Prepare(const Scene& scene, float screenW, float screenH);
  /// True while prepared pictures or the font have not come back from their tasks.
  bool Preparing() const { return pendingPictures_ > 0 || text_.preparing(); }

  /// What a Draw or Measure placed, in drawing order: each picture, label, slider part and text
  /// field with the screen rectangle it covers (for a label, the drawn letters' bounds).
  struct Drawn {
    enum class Kind { Picture, Label, Slider, Field };
    const GameObject* object = nullptr;
    Kind kind = Kind::Picture;
    draw::PixelRect rect;
  };
  const std::vector<Drawn>& drawn() const { return drawn_; }
  /// Places everything as Draw would, and records it in drawn(), without drawing or loading
  /// pictures (labels are still rendered, for their size).
  void Measure(const Scene& scene, float screenW, float screenH);

  /// For tests and benchmarks: pictures loaded, labels rendered.
  std::size_t texturesLoaded() const { return loads_; }
  const TextPainter& text() const { return text_; }

 private:
  struct Picture {
    SDL_Texture* texture = nullptr;  // null: no picture, draw the placeholder
    int w = 0;
    int h = 0;
    bool tried = false;
    bool opaque = false;  // every pixel opaque: drawn at full alpha, it is a plain copy
    bool pending = false;  // being decoded as a task
    bool stale = false;    // loaded for another density: reloaded when next prepared
    float cropW = 1.0f;    // the part of the file it holds (Image::cropWidth, cropHeight)
    float cropH = 1.0f;
  };
  Picture& Slot(std::string_view name);
  /// The picture, loaded now for drawing w × h pixels if it has not been tried yet.
  Picture& PictureNamed(std::string_view name, int w, int h, float cropW = 1.0f, float cropH = 1.0f);
  /// Takes a decoded surface (or the failure) as the picture's texture.
  void Adopt(Picture& pic, std::string_view name, SDL_Surface* surface, std::string error);
  Picture& PictureOf(const Sprite& sprite, int w, int h, float cropW, float cropH);
  /// Marks every picture for reloading at the present density; the old texture shows meanwhile.
  void FlushPictures();
  void DestroyPictures();

  class Painter;
  void DrawPicture(const draw::PicturePart& part);
  void DrawRectangle(const draw::RectanglePart& part);
  /// Draws `pic` (or the placeholder for `name`) into `dst`, cropped by the fill.
  void Blit(Picture& pic, std::string_view name, const draw::PixelRect& dst, Color color, double angle,
            Image::FillMethod method, float fill, bool flipX, bool flipY);
  void Placeholder(std::string_view name, const draw::PixelRect& dst, std::uint8_t alpha);
  void Label(const GameObject* owner, Drawn::Kind kind, std::string_view text, const draw::PixelRect& box,
             float linePixels, Text::Align align, Color color, double angle);
  void Traverse(const Scene& scene, const Camera& cam);

  SDL_Renderer* renderer_;
  TaskRunner* tasks_;
  // Shared with decoding tasks, which may outlive the renderer.
  std::shared_ptr<const SpriteLibrary> library_;
  TextPainter text_;
  std::map<std::string, Picture, std::less<>> pictures_;
  std::unordered_map<const Sprite*, Picture*> bySprite_;
  bool preload_ = true;      // the next frame loads what it shows in one go
  float loadedPpu_ = 0.0f;  // the density pictures were loaded at
  float ppu_ = 1.0f;        // this frame's
  float screenW_ = 0.0f;
  float screenH_ = 0.0f;
  std::size_t loads_ = 0;
  std::vector<Drawn> drawn_;
  bool measuring_ = false;
  std::size_t pendingPictures_ = 0;
  // Replies check it, so one that comes after the renderer has gone only frees its picture.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zoki::sdl
