/*
 * Turns label text into white textures and keeps them for reuse, keyed by text, line height and
 * alignment. Get is the way in: it answers from the cache or renders the label, with the pixel
 * font when that loaded and otherwise with a TrueType face alone. Beside the pixel font, the
 * TrueType face fills in characters it lacks. That face may arrive late from a background task,
 * and AdoptFont then empties the cache. EndFrame advances the frame count by which unused labels
 * are dropped.
 */
#include "platform/sdl/text_painter.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/draw/label_layout.hpp"
#include "platform/log.hpp"
#include "platform/sdl/font_finder.hpp"

namespace zoki::sdl {

namespace {
constexpr int kReferencePoints = 64;
constexpr std::size_t kMaxFonts = 24;
constexpr std::size_t kKeepTexts = 64;           // below this many nothing is dropped
constexpr std::uint64_t kUnusedFrames = 120;      // about two seconds at 60 frames a second
}  // namespace

TextPainter::TextPainter(SDL_Renderer* renderer, const std::string& assetDir, std::string fontSetting, TaskRunner* tasks)
    : renderer_(renderer) {
  LoadPixelFont(assetDir);
  if (TTF_Init() != 0) {
    LogError(std::string("the text library did not start (") + TTF_GetError() + "); labels draw as boxes");
    return;
  }
  ttf_ = true;
  if (!tasks) {
    AdoptFont(ReadFont(fontSetting));
    return;
  }
  // Finding and reading the file is the slow part (fontconfig, a few megabytes): a task. Opening
  // the face from the bytes is quick and stays on the frame thread with the rest of SDL_ttf.
  preparing_ = true;
  // Shared by the task and its completion, so the result has an owner even if the painter goes
  // away first. The task itself touches nothing of the painter.
  auto file = std::make_shared<FontFile>();
  tasks->Post([file, setting = std::move(fontSetting)] { *file = ReadFont(setting); },
              [this, file, alive = std::weak_ptr<bool>(alive_)] {
                // Must come before any use of the painter: an expired pointer means it was
                // destroyed while the file was being read.
                if (alive.expired()) return;
                AdoptFont(std::move(*file));
              });
}

// The font is kept only when metrics and atlas both load and agree in size, so a set pixelFont_
// implies a filled atlas_.
bool TextPainter::LoadPixelFont(const std::string& assetDir) {
  const std::string base = assetDir + "/font/zoki-font";
  std::ifstream in(base + ".tsv", std::ios::binary);
  const std::string metrics((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  std::optional<font::PixelFont> f;
  if (metrics.empty()) {
    error = "cannot read " + base + ".tsv";
  } else {
    f = font::PixelFont::FromMetrics(metrics, error);
  }
  SDL_Surface* atlas = f ? IMG_Load((base + ".png").c_str()) : nullptr;
  if (f && !atlas) error = "cannot read " + base + ".png (" + IMG_GetError() + ")";
  if (atlas) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(atlas, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(atlas);
    if (!argb || argb->w != f->atlasWidth() || argb->h != f->atlasHeight()) {
      error = base + ".png is not the atlas its metrics describe";
    } else {
      atlas_.assign(static_cast<std::size_t>(argb->w) * static_cast<std::size_t>(argb->h), 0);
      for (int y = 0; y < argb->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
        // Only alpha counts, cut at half: 127 becomes 0 and 128 becomes 1. Rows are stored without
        // the surface's padding.
        for (int x = 0; x < argb->w; ++x) atlas_[static_cast<std::size_t>(y * argb->w + x)] = (row[x] >> 24) >= 128 ? 1 : 0;
      }
      pixelFont_ = std::move(f);
    }
    if (argb) SDL_FreeSurface(argb);
  }
  if (!pixelFont_) LogWarning("no pixel font for the labels (" + error + "); they use the system's font");
  return pixelFont_.has_value();
}

// Lays the text out in font pixels, then paints it enlarged by a whole factor. Null means nothing
// to show or no surface, and `out` is then untouched. The caller frees the surface and makes the
// texture.
SDL_Surface* TextPainter::RenderPixel(std::string_view text, int linePixels, Text::Align align, Rendered& out) {
  const font::PixelFont& f = *pixelFont_;
  const int cell = draw::LabelCell(f, linePixels);
  TTF_Font* ttf = fontData_.empty() ? nullptr : FontFor(cell);
  const font::Glyph* box = f.Find(0xFFFD);
  auto fromTtf = [&](char32_t c) {
    return ttf && c <= 0x10FFFF && TTF_GlyphIsProvided32(ttf, static_cast<Uint32>(c)) != 0;
  };
  // A character the font lacks takes the TTF face's advance.
  const draw::LaidLabel label = draw::LayOutLabel(f, text, linePixels, align, [&](char32_t c) -> std::optional<int> {
    int minX = 0, maxX = 0, minY = 0, maxY = 0, adv = 0;
    if (fromTtf(c) && TTF_GlyphMetrics32(ttf, static_cast<Uint32>(c), &minX, &maxX, &minY, &maxY, &adv) == 0) return adv;
    return std::nullopt;
  });
  const font::PixelFont::Laid& laid = label.laid;
  const int scale = label.scale;
  if (laid.width <= 0 || laid.height <= 0) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, laid.width * scale, laid.height * scale, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  // Transparent white, not black: blending a half-covered glyph pixel onto black would leave it
  // grey as well as half transparent.
  SDL_FillRect(s, nullptr, 0x00FFFFFFu);
  auto bitmap = [&](const font::Glyph& g, int x0, int y0) {
    font::ForEachRun(g, atlas_, f.atlasWidth(), [&](int c, int r, int n) {
      // A run of 3 pixels at column 1 of a glyph placed at x 2, with scale 4, becomes a bar from x
      // 12, 12 wide and 4 high.
      SDL_Rect run{(x0 + c) * scale, (y0 + g.top + r) * scale, n * scale, scale};
      SDL_FillRect(s, &run, 0xFFFFFFFFu);
    });
  };
  for (const auto& p : laid.glyphs) {
    if (p.glyph) {
      bitmap(*p.glyph, p.x, p.y);
      continue;
    }
    SDL_Surface* g = fromTtf(p.code) ? TTF_RenderGlyph32_Blended(ttf, static_cast<Uint32>(p.code), SDL_Color{255, 255, 255, 255})
                                     : nullptr;
    if (g) {
      SDL_SetSurfaceBlendMode(g, SDL_BLENDMODE_BLEND);
      // The face was opened for the cell's height, so its glyph is not scaled, only centred: 30
      // pixels high in a cell of 24, it starts 3 above.
      SDL_Rect at{p.x * scale, p.y * scale + (cell - g->h) / 2, g->w, g->h};
      SDL_BlitSurface(g, nullptr, s, &at);
      SDL_FreeSurface(g);
    } else if (box) {
      // Neither font has the character, so the replacement glyph stands in. If the pixel font
      // lacks that too, the place stays empty.
      bitmap(*box, p.x, p.y);
    }
  }
  out.w = s->w;
  out.h = s->h;
  out.inkX = laid.ink.x * scale;
  out.inkY = laid.ink.y * scale;
  out.inkW = laid.ink.w * scale;
  out.inkH = laid.ink.h * scale;
  return s;
}

// May run on a task's thread, so it uses no painter state and logs nothing. AdoptFont reports the
// problem later, and tells a font not found from an unreadable one by the empty path.
TextPainter::FontFile TextPainter::ReadFont(const std::string& setting) {
  FontFile file;
  std::string why;
  file.path = FindFontFile(setting, why);
  if (file.path.empty()) {
    file.problem = "no font for the labels: " + why;
    return file;
  }
  std::ifstream in(file.path, std::ios::binary);
  file.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (file.data.empty()) file.problem = "cannot read the font " + file.path;
  return file;
}

void TextPainter::AdoptFont(FontFile file) {
  preparing_ = false;
  if (!file.problem.empty()) {
    // A missing font is the machine's choice (a warning); an unreadable one is an error.
    if (file.path.empty()) {
      LogWarning(file.problem + "; labels draw as boxes");
    } else {
      LogError(file.problem + "; labels draw as boxes");
    }
    return;
  }
  // The game sizes text by the height of a line; fonts are opened by point size. One reference
  // face gives the ratio.
  std::vector<char>& data = file.data;
  // The 1 makes SDL_ttf close the stream with the font. The stream does not copy the bytes, so
  // they must outlive every face opened from them.
  TTF_Font* probe = TTF_OpenFontRW(SDL_RWFromConstMem(data.data(), static_cast<int>(data.size())), 1, kReferencePoints);
  if (!probe || TTF_FontHeight(probe) <= 0) {
    LogError("the font " + file.path + " cannot be used (" + TTF_GetError() + "); labels draw as boxes");
    if (probe) TTF_CloseFont(probe);
    return;
  }
  // If the face is 80 pixels high at 64 points, the ratio is 0.8, and a line of 20 pixels asks for
  // 16 points.
  pointsPerPixel_ = static_cast<float>(kReferencePoints) / static_cast<float>(TTF_FontHeight(probe));
  fonts_[kReferencePoints] = probe;
  fontData_ = std::move(data);  // the face reads from this buffer: it moves, but its bytes do not
  // Labels drawn before the face came showed boxes for what the pixel font lacks: render afresh.
  for (auto& [key, entry] : cache_) SDL_DestroyTexture(entry.rendered.texture);
  cache_.clear();
}

// Faces must be closed before TTF_Quit, and while fontData_, which they read from, still exists.
TextPainter::~TextPainter() {
  for (auto& [key, entry] : cache_) SDL_DestroyTexture(entry.rendered.texture);
  for (auto& [size, font] : fonts_) TTF_CloseFont(font);
  if (ttf_) TTF_Quit();
}

// Needs fontData_ to be filled, which the callers check. Line heights that round to the same point
// size share a face. A failed open returns null and is not remembered, so a later call tries
// again.
TTF_Font* TextPainter::FontFor(int linePixels) {
  const int points = std::max(1, static_cast<int>(std::lround(static_cast<float>(linePixels) * pointsPerPixel_)));
  if (auto it = fonts_.find(points); it != fonts_.end()) return it->second;
  if (fonts_.size() >= kMaxFonts) {
    // A window dragged through many sizes: start over rather than keep every size.
    for (auto& [key, entry] : cache_) SDL_DestroyTexture(entry.rendered.texture);
    // Results Get returned earlier end here too. The label being rendered is unaffected, because
    // Get adds it to the cache only afterwards.
    cache_.clear();
    for (auto& [size, font] : fonts_) TTF_CloseFont(font);
    fonts_.clear();
  }
  TTF_Font* font =
      TTF_OpenFontRW(SDL_RWFromConstMem(fontData_.data(), static_cast<int>(fontData_.size())), 1, points);
  if (font) fonts_[points] = font;
  return font;
}

const TextPainter::Rendered* TextPainter::Get(std::string_view text, int linePixels, Text::Align align) {
  if (text.empty() || linePixels <= 0 || !hasFont()) return nullptr;
  const KeyView key{text, linePixels, static_cast<int>(align)};
  if (auto it = cache_.find(key); it != cache_.end()) {
    it->second.lastUsed = frame_;
    // An entry without a texture is a remembered failure: it gives null again without another
    // attempt.
    return it->second.rendered.texture ? &it->second.rendered : nullptr;
  }
  Entry entry;
  entry.lastUsed = frame_;
  if (pixelFont_) {
    if (SDL_Surface* s = RenderPixel(text, linePixels, align, entry.rendered)) {
      entry.rendered.texture = SDL_CreateTextureFromSurface(renderer_, s);
      SDL_FreeSurface(s);
      if (entry.rendered.texture) SDL_SetTextureBlendMode(entry.rendered.texture, SDL_BLENDMODE_BLEND);
      ++renders_;
    }
  } else if (TTF_Font* font = !fontData_.empty() ? FontFor(linePixels) : nullptr) {
    // Set before each rendering, because labels with different alignments can share one face.
    TTF_SetFontWrappedAlign(font, align == Text::Align::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == Text::Align::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                : TTF_WRAPPED_ALIGN_CENTER);
    // SDL_ttf wants a terminated string, which a string_view does not promise.
    const std::string owned(text);
    // Wrap length 0: lines break at '\n' only.
    if (SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, owned.c_str(), SDL_Color{255, 255, 255, 255}, 0)) {
      entry.rendered.texture = SDL_CreateTextureFromSurface(renderer_, s);
      entry.rendered.w = s->w;
      entry.rendered.h = s->h;
      // The whole surface counts as ink on this path.
      entry.rendered.inkW = s->w;
      entry.rendered.inkH = s->h;
      SDL_FreeSurface(s);
      if (entry.rendered.texture) SDL_SetTextureBlendMode(entry.rendered.texture, SDL_BLENDMODE_BLEND);
      ++renders_;
    }
  }
  // Stored even when rendering failed, so that a label that cannot be drawn is not tried again
  // every frame.
  auto [it, inserted] = cache_.emplace(Key{std::string(text), linePixels, static_cast<int>(align)}, entry);
  return it->second.rendered.texture ? &it->second.rendered : nullptr;
}

void TextPainter::EndFrame() {
  ++frame_;
  if (cache_.size() <= kKeepTexts) return;
  for (auto it = cache_.begin(); it != cache_.end();) {
    // A label last used in frame 100 stays through 220 and goes at 221, provided the cache holds
    // more than 64 entries by then.
    if (frame_ - it->second.lastUsed > kUnusedFrames) {
      SDL_DestroyTexture(it->second.rendered.texture);
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace zoki::sdl
