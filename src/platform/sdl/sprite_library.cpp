#include "platform/sdl/sprite_library.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/draw/scene_painter.hpp"
#include "platform/log.hpp"

namespace zoki::sdl {

namespace {
bool ParseUnits(const std::string& s, float& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  if (!end || *end != '\0' || !(v > 0.0f) || v > 1000.0f) return false;
  out = v;
  return true;
}
}  // namespace

std::map<std::string, SpriteLibrary::Entry, std::less<>> SpriteLibrary::Parse(std::string_view text,
                                                                                const std::string& dir, int& bad) {
  std::map<std::string, Entry, std::less<>> out;
  bad = 0;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
      const std::size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    Entry e;
    if (fields.size() != 4 || fields[0].empty() || fields[1].empty() || !ParseUnits(fields[2], e.widthUnits) ||
        !ParseUnits(fields[3], e.heightUnits)) {
      ++bad;
      continue;
    }
    e.file = dir + "/" + fields[1];
    out.insert_or_assign(fields[0], std::move(e));
  }
  return out;
}

SpriteLibrary::SpriteLibrary(const std::string& assetDir) {
  // Loads the PNG decoder now, on this thread, so that Load may run on several threads later.
  IMG_Init(IMG_INIT_PNG);
  const std::string dir = assetDir + "/sprites";
  const std::string path = dir + "/sprites.tsv";
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    LogWarning("no sprite manifest at " + path + "; every picture draws as a placeholder");
    return;
  }
  std::ostringstream text;
  text << file.rdbuf();
  int bad = 0;
  entries_ = Parse(text.str(), dir, bad);
  if (bad > 0) LogWarning(path + ": " + std::to_string(bad) + " line(s) are not name, file, width, height; skipped");
}

const SpriteLibrary::Entry* SpriteLibrary::Find(std::string_view name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

SDL_Surface* SpriteLibrary::Load(std::string_view name, int width, int height, std::string& error, float cropW,
                                 float cropH) const {
  const Entry* e = Find(name);
  if (!e) {
    error = "not in the sprite manifest";
    return nullptr;
  }
  SDL_Surface* s = IMG_Load(e->file.c_str());
  if (!s) {
    error = "cannot read " + e->file + ": " + SDL_GetError();
    return nullptr;
  }
  // Opaque pictures may come without an alpha channel, palette ones with fewer bits: all become
  // 32-bit ARGB, the format of the screen, and the one the scaler needs.
  if (s->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!argb) {
      error = "cannot convert " + e->file + ": " + SDL_GetError();
      return nullptr;
    }
    s = argb;
  }
  // Only the centre part that is shown, when the picture is cropped.
  const draw::SourceRect centre = draw::CentrePart(s->w, s->h, cropW, cropH);
  const SDL_Rect part{centre.x, centre.y, centre.w, centre.h};
  // Brought once to the size it is drawn at, so that drawing it is a plain copy instead of a
  // scaled one: shrunk smoothly (less memory), or, for a picture kept at a lower density than it
  // is drawn at (the backdrops), enlarged pixel for pixel.
  const draw::Resample resample = draw::ResampleFor(width, height, centre);
  const bool shrink = resample == draw::Resample::Shrink;
  const bool cropped = part.w != s->w || part.h != s->h;
  if (width > 0 && height > 0 && (resample != draw::Resample::Keep || cropped)) {
    if (SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888)) {
      const int done = shrink ? SDL_SoftStretchLinear(s, &part, scaled, nullptr) : SDL_SoftStretch(s, &part, scaled, nullptr);
      if (done == 0) {
        SDL_FreeSurface(s);
        return scaled;
      }
      SDL_FreeSurface(scaled);
    }
  }
  return s;
}

bool SpriteLibrary::IsOpaque(const SDL_Surface* surface) {
  if (!surface || surface->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
  for (int y = 0; y < surface->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < surface->w; ++x) {
      if ((row[x] >> 24) != 0xFFu) return false;
    }
  }
  return true;
}

}  // namespace zoki::sdl
