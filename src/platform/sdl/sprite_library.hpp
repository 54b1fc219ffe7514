// The game's pictures on disk: the sprite manifest of the asset folder (sprites/sprites.tsv,
// lines "name<TAB>file.png<TAB>width_units<TAB>height_units") and the PNG files beside it.
#pragma once

#include <map>
#include <string>
#include <string_view>

struct SDL_Surface;

namespace zoki::sdl {

class SpriteLibrary {
 public:
  struct Entry {
    std::string file;      // full path of the PNG
    float widthUnits = 1.0f;
    float heightUnits = 1.0f;
  };

  /// Reads `<assetDir>/sprites/sprites.tsv`. A missing or unreadable manifest is one log line;
  /// every picture then draws as a placeholder.
  explicit SpriteLibrary(const std::string& assetDir);

  const Entry* Find(std::string_view name) const;
  std::size_t size() const { return entries_.size(); }

  /// Decodes the picture `name` for drawing `width` × `height` pixels large: 32-bit ARGB, scaled
  /// to that size: shrunk smoothly when the file is larger, enlarged pixel for pixel when it is
  /// smaller (a picture kept at a lower density). Null, with `error` set, when the name
  /// is not in the manifest or the file cannot be read. The caller frees the surface. Safe to
  /// call from several threads at once.
  /// `cropW` × `cropH` (shares, 1 = all) of the picture's centre are what is scaled to that size.
  SDL_Surface* Load(std::string_view name, int width, int height, std::string& error, float cropW = 1.0f,
                    float cropH = 1.0f) const;

  /// True when every pixel of a 32-bit ARGB surface is fully opaque.
  static bool IsOpaque(const SDL_Surface* surface);

  /// Parses manifest text; lines that do not fit are skipped and counted in `bad`.
  static std::map<std::string, Entry, std::less<>> Parse(std::string_view text, const std::string& dir, int& bad);

 private:
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace zoki::sdl
