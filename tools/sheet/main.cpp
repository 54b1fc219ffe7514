// zoki-sheet: a contact sheet of pictures the game shot, each scaled to one width, with its
// caption in the game's pixel font.
//
//   zoki-sheet FONT.txt OUT.png COLUMNS WIDTH CAPTION=PICTURE.png...
//
// Exit status 0 when written; 1 with a message otherwise.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/font/pixel_font.hpp"

namespace {

using namespace zoki::font;

int Fail(const std::string& m) {
  std::fprintf(stderr, "zoki-sheet: %s\n", m.c_str());
  return 1;
}

// Here x and y are sheet pixels and only the glyph offsets are scaled: at x 12 and scale 2, a run
// with p.x 4 and c 1 starts at 12 + 5 * 2 = 22.
void Caption(SDL_Surface* s, const Atlas& atlas, const PixelFont& font, const std::string& text, int x, int y, int scale) {
  const auto laid = font.Layout(text, Align::Left);
  for (const auto& p : laid.glyphs) {
    const Glyph* g = p.glyph ? p.glyph : font.Find(0xFFFD);
    if (!g) continue;
    ForEachRun(*g, atlas.coverage, atlas.width, [&](int c, int r, int n) {
      SDL_Rect px{x + (p.x + c) * scale, y + (p.y + g->top + r) * scale, n * scale, scale};
      SDL_FillRect(s, &px, 0xFFFFFFFFu);
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The program name counts as one, so six means at least one picture.
  if (argc < 6) {
    std::fprintf(stderr, "usage: zoki-sheet FONT.txt OUT.png COLUMNS WIDTH CAPTION=PICTURE.png...\n");
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  Source source;
  std::string error;
  if (!ParseSource(text.str(), source, error)) return Fail(std::string(argv[1]) + ": " + error);
  const Atlas atlas = Pack(source);
  const PixelFont font = PixelFont::FromAtlas(atlas);
  // At least one column, because the row and cell arithmetic below divides by it.
  const int columns = std::max(1, std::atoi(argv[3]));
  const int cellW = std::max(16, std::atoi(argv[4]));
  // Holds its converted surface until the drawing loop has blitted and freed it; h is the height
  // after scaling to cellW.
  struct Item {
    std::string caption;
    SDL_Surface* picture;
    int h;
  };
  std::vector<Item> items;
  int rowH = 0;
  for (int i = 5; i < argc; ++i) {
    const std::string arg = argv[i];
    // The first equals sign splits the argument, so a path may contain more of them but a caption
    // may not.
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) return Fail("expected CAPTION=PICTURE.png: " + arg);
    SDL_Surface* raw = IMG_Load(arg.substr(eq + 1).c_str());
    if (!raw) return Fail("cannot read " + arg.substr(eq + 1) + ": " + IMG_GetError());
    SDL_Surface* p = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!p) return Fail(SDL_GetError());
    // Keeps the aspect ratio: 1920 by 1080 at width 480 gives 1080 * 480 / 1920 = 270. The product
    // is taken in long long so that it cannot overflow int, and a zero width divides by 1.
    const int h = static_cast<int>(static_cast<long long>(p->h) * cellW / std::max(1, p->w));
    // The tallest picture sets one height for all rows, so the sheet can be sized only after every
    // picture is loaded.
    rowH = std::max(rowH, h);
    items.push_back({arg.substr(0, eq), p, h});
  }
  const int pad = 12;
  const int scale = 2;
  const int captionH = font.lineHeight() * scale + 6;
  // Rounds up so that a part-filled last row gets its space: 7 pictures in 3 columns give 9 / 3 =
  // 3 rows.
  const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
  // Each cell carries the gap after it, and the leading pad closes the near edge: 3 columns of 320
  // make 12 + 3 * 332 = 1008 pixels.
  SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, pad + columns * (cellW + pad),
                                                      pad + rows * (captionH + rowH + pad), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!sheet) return Fail(SDL_GetError());
  SDL_FillRect(sheet, nullptr, 0xFF0D0720u);
  for (std::size_t k = 0; k < items.size(); ++k) {
    const int col = static_cast<int>(k) % columns;
    const int row = static_cast<int>(k) / columns;
    const int x = pad + col * (cellW + pad);
    const int y = pad + row * (captionH + rowH + pad);
    Caption(sheet, atlas, font, items[k].caption, x, y, scale);
    // Pictures hang from the top of their cell, so a shorter one leaves backdrop beneath it.
    SDL_Rect dst{x, y + captionH, cellW, items[k].h};
    // Without this a picture with alpha would be blended over the backdrop; now its pixels, alpha
    // included, replace what is there.
    SDL_SetSurfaceBlendMode(items[k].picture, SDL_BLENDMODE_NONE);
    SDL_BlitScaled(items[k].picture, nullptr, sheet, &dst);
    SDL_FreeSurface(items[k].picture);
  }
  const bool ok = IMG_SavePNG(sheet, argv[2]) == 0;
  SDL_FreeSurface(sheet);
  return ok ? 0 : Fail(std::string("cannot write ") + argv[2] + ": " + IMG_GetError());
}
