// Labels as textures: each distinct (text, line height, alignment) is rendered once, in white; the
// colour and alpha of a label are applied when its texture is drawn, so a label that pulses or
// changes colour is not rendered again. Entries not drawn for a while are dropped.
//
// Letters come from the game's pixel font (font/zoki-font.png and .tsv in the asset folder),
// drawn in whole screen pixels per art pixel. A character it lacks (a player's name can be in any
// script) comes from the system's TTF face through SDL2_ttf, placed in the same line; without
// one it shows as the font's missing-glyph box. Without the pixel font every label is TTF.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ui.hpp"
#include "platform/font/pixel_font.hpp"
#include "platform/tasks.hpp"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace zoki::sdl {

class TextPainter {
 public:
  /// Finds the font (FindFontFile with `fontSetting`) and reads it as a task of `tasks`, so that
  /// start-up goes on meanwhile; the face opens when the task's reply comes (until then Get
  /// returns null, and `preparing()` is true). Without a task runner it does so at once. No
  /// usable font: one log line, and Get returns null (labels then draw as outlined boxes).
  /// The pixel font is read from `assetDir` at once (two small files; missing: one log line).
  TextPainter(SDL_Renderer* renderer, const std::string& assetDir, std::string fontSetting, TaskRunner* tasks = nullptr);
  ~TextPainter();
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  struct Rendered {
    SDL_Texture* texture = nullptr;
    int w = 0;
    int h = 0;
    // The drawn pixels' bounds inside the texture: what a reader sees of the label.
    int inkX = 0;
    int inkY = 0;
    int inkW = 0;
    int inkH = 0;
  };
  /// `text` (UTF-8, lines split at '\n') with lines `linePixels` high, aligned within the widest
  /// line. Null for empty text, without a font, or when rendering fails.
  const Rendered* Get(std::string_view text, int linePixels, Text::Align align);
  /// Call once a frame after drawing: drops textures unused for a while.
  void EndFrame();

  bool hasFont() const { return pixelFont_.has_value() || !fontData_.empty(); }
  bool hasPixelFont() const { return pixelFont_.has_value(); }
  /// True until labels can be drawn: the pixel font is read at once; without it, until the TTF
  /// face has been read and opened (or found missing). The TTF face, for characters the pixel
  /// font lacks, may come a little later: labels rendered before it are rendered again then.
  bool preparing() const { return preparing_ && !pixelFont_; }
  /// Texts rendered so far (a steady picture renders none).
  std::uint64_t renders() const { return renders_; }
  std::size_t cached() const { return cache_.size(); }

 private:
  struct Key {
    std::string text;
    int px;
    int align;
  };
  struct KeyView {
    std::string_view text;
    int px;
    int align;
  };
  struct Less {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      if (a.px != b.px) return a.px < b.px;
      if (a.align != b.align) return a.align < b.align;
      return std::string_view(a.text) < std::string_view(b.text);
    }
  };
  struct Entry {
    Rendered rendered;
    std::uint64_t lastUsed = 0;
  };
  struct FontFile {
    std::string path;
    std::vector<char> data;
    std::string problem;  // why there is no font, for the log
  };
  TTF_Font* FontFor(int linePixels);
  /// Reads the pixel font's metrics and atlas; false (logged) when they are missing or damaged.
  bool LoadPixelFont(const std::string& assetDir);
  /// Renders with the pixel font (and the TTF face for what it lacks) into a new surface.
  SDL_Surface* RenderPixel(std::string_view text, int linePixels, Text::Align align, Rendered& out);
  /// Finds and reads the font file: a task's work, touching nothing of this painter.
  static FontFile ReadFont(const std::string& setting);
  /// On the frame thread: opens the face and measures it.
  void AdoptFont(FontFile file);

  SDL_Renderer* renderer_;
  std::optional<font::PixelFont> pixelFont_;
  std::vector<std::uint8_t> atlas_;  // coverage of the pixel font's atlas, 0 or 1
  std::vector<char> fontData_;
  float pointsPerPixel_ = 1.0f;  // point size per pixel of line height, for this face
  std::map<int, TTF_Font*> fonts_;
  std::map<Key, Entry, Less> cache_;
  std::uint64_t frame_ = 0;
  std::uint64_t renders_ = 0;
  bool ttf_ = false;
  bool preparing_ = false;
  // Replies check it, so one that comes after the painter has gone does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zoki::sdl
