// zoki-font: builds the game's pixel font from its glyph source.
//
//   zoki-font SOURCE.txt ATLAS.png METRICS.tsv      the atlas and metrics the renderers read
//   zoki-font --preview SOURCE.txt OUT.png SCALE TEXT...
//                                                   each TEXT as a line, SCALE screen pixels an
//                                                   art pixel, white on the night backdrop
//
// Exit status 0 when written; 1 with a message (naming the source line) otherwise.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/font/pixel_font.hpp"

namespace {

using namespace zoki::font;

// Binary mode hands the parser the bytes as stored, with no line-ending translation. An empty file
// still succeeds, with an empty string, so ParseSource is what judges its content.
bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "zoki-font: %s\n", message.c_str());
  return 1;
}

bool SavePng(SDL_Surface* s, const std::string& path, std::string& error) {
  if (IMG_SavePNG(s, path.c_str()) != 0) {
    error = "cannot write " + path + ": " + IMG_GetError();
    return false;
  }
  return true;
}

SDL_Surface* NewSurface(int w, int h) { return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888); }

// Pixels outside the surface are dropped. The pitch counts bytes and may exceed four per pixel, so
// the row is found before the cast to Uint32. This needs a 32-bit surface such as NewSurface
// makes.
void Put(SDL_Surface* s, int x, int y, Uint32 argb) {
  if (x < 0 || y < 0 || x >= s->w || y >= s->h) return;
  auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
  row[x] = argb;
}

int Preview(const Source& source, const std::string& out, int scale, const std::vector<std::string>& lines) {
  const Atlas atlas = Pack(source);
  const PixelFont font = PixelFont::FromAtlas(atlas);
  std::string text;
  for (const auto& l : lines) text += (text.empty() ? "" : "\n") + l;
  const PixelFont::Laid laid = font.Layout(text, Align::Left);
  const int pad = 2;
  // The pad is in art pixels and is scaled too: a 20 by 9 layout at scale 3 gives a 72 by 39
  // picture.
  SDL_Surface* s = NewSurface((laid.width + 2 * pad) * scale, (laid.height + 2 * pad) * scale);
  if (!s) return Fail(SDL_GetError());
  SDL_FillRect(s, nullptr, 0xFF0D0720u);
  for (const auto& p : laid.glyphs) {
    // A character with no glyph is drawn as U+FFFD; if the font lacks that as well, its place
    // stays blank.
    const Glyph* g = p.glyph ? p.glyph : font.Find(0xFFFD);
    if (!g) continue;
    ForEachRun(*g, atlas.coverage, atlas.width, [&](int c, int r, int n) {
      // A run is n covered pixels from column c of glyph row r, filled as one rectangle. With p.x
      // 5, c 1, n 3 and scale 4 it starts at (2 + 5 + 1) * 4 = 32 and is 12 wide.
      SDL_Rect px{(pad + p.x + c) * scale, (pad + p.y + g->top + r) * scale, n * scale, scale};
      SDL_FillRect(s, &px, 0xFFFFFFFFu);
    });
  }
  std::string error;
  const bool ok = SavePng(s, out, error);
  SDL_FreeSurface(s);
  return ok ? 0 : Fail(error);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool preview = !args.empty() && args[0] == "--preview";
  // The preview form counts its flag, source, output, scale and at least one TEXT, hence five.
  if ((!preview && args.size() != 3) || (preview && args.size() < 5)) {
    std::fprintf(stderr,
                 "usage: zoki-font SOURCE.txt ATLAS.png METRICS.tsv\n"
                 "       zoki-font --preview SOURCE.txt OUT.png SCALE TEXT...\n");
    return 1;
  }
  const std::string sourcePath = preview ? args[1] : args[0];
  std::string text;
  if (!ReadFile(sourcePath, text)) return Fail("cannot read " + sourcePath);
  Source source;
  std::string error;
  if (!ParseSource(text, source, error)) return Fail(sourcePath + ": " + error);
  if (preview) {
    // atoi gives 0 for text that is no number, which becomes scale 1.
    const int scale = std::max(1, std::atoi(args[3].c_str()));
    return Preview(source, args[2], scale, std::vector<std::string>(args.begin() + 4, args.end()));
  }
  const Atlas atlas = Pack(source);
  SDL_Surface* s = NewSurface(atlas.width, atlas.height);
  if (!s) return Fail(SDL_GetError());
  // Uncovered pixels are white with zero alpha, so glyph and background differ only in alpha and
  // filtered sampling draws no dark colour into the edges.
  SDL_FillRect(s, nullptr, 0x00FFFFFFu);
  for (int y = 0; y < atlas.height; ++y) {
    for (int x = 0; x < atlas.width; ++x) {
      if (atlas.coverage[static_cast<std::size_t>(y * atlas.width + x)]) Put(s, x, y, 0xFFFFFFFFu);
    }
  }
  const bool ok = SavePng(s, args[1], error);
  SDL_FreeSurface(s);
  if (!ok) return Fail(error);
  std::ofstream metrics(args[2], std::ios::binary);
  metrics << MetricsText(atlas);
  // The flush pushes buffered bytes out before the check, so a failed write shows here, as does a
  // failed open. The PNG is already written by then.
  if (!metrics.flush()) return Fail("cannot write " + args[2]);
  return 0;
}
