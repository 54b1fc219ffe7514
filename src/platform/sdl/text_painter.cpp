#include "platform/sdl/text_painter.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/log.hpp"
#include "platform/sdl/font_finder.hpp"

namespace zoki::sdl {

namespace {
constexpr int kReferencePoints = 64;
constexpr std::size_t kMaxFonts = 24;
constexpr std::size_t kKeepTexts = 64;           // below this many nothing is dropped
constexpr std::uint64_t kUnusedFrames = 120;      // about two seconds at 60 frames a second
}  // namespace

TextPainter::TextPainter(SDL_Renderer* renderer, std::string fontSetting, TaskRunner* tasks) : renderer_(renderer) {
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
  auto file = std::make_shared<FontFile>();
  tasks->Post([file, setting = std::move(fontSetting)] { *file = ReadFont(setting); },
              [this, file, alive = std::weak_ptr<bool>(alive_)] {
                if (alive.expired()) return;
                AdoptFont(std::move(*file));
              });
}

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
  TTF_Font* probe = TTF_OpenFontRW(SDL_RWFromConstMem(data.data(), static_cast<int>(data.size())), 1, kReferencePoints);
  if (!probe || TTF_FontHeight(probe) <= 0) {
    LogError("the font " + file.path + " cannot be used (" + TTF_GetError() + "); labels draw as boxes");
    if (probe) TTF_CloseFont(probe);
    return;
  }
  pointsPerPixel_ = static_cast<float>(kReferencePoints) / static_cast<float>(TTF_FontHeight(probe));
  fonts_[kReferencePoints] = probe;
  fontData_ = std::move(data);  // the face reads from this buffer: it moves, but its bytes do not
}

TextPainter::~TextPainter() {
  for (auto& [key, entry] : cache_) SDL_DestroyTexture(entry.rendered.texture);
  for (auto& [size, font] : fonts_) TTF_CloseFont(font);
  if (ttf_) TTF_Quit();
}

TTF_Font* TextPainter::FontFor(int linePixels) {
  const int points = std::max(1, static_cast<int>(std::lround(static_cast<float>(linePixels) * pointsPerPixel_)));
  if (auto it = fonts_.find(points); it != fonts_.end()) return it->second;
  if (fonts_.size() >= kMaxFonts) {
    // A window dragged through many sizes: start over rather than keep every size.
    for (auto& [key, entry] : cache_) SDL_DestroyTexture(entry.rendered.texture);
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
    return it->second.rendered.texture ? &it->second.rendered : nullptr;
  }
  Entry entry;
  entry.lastUsed = frame_;
  if (TTF_Font* font = FontFor(linePixels)) {
    TTF_SetFontWrappedAlign(font, align == Text::Align::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == Text::Align::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                : TTF_WRAPPED_ALIGN_CENTER);
    const std::string owned(text);
    // Wrap length 0: lines break at '\n' only.
    if (SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, owned.c_str(), SDL_Color{255, 255, 255, 255}, 0)) {
      entry.rendered.texture = SDL_CreateTextureFromSurface(renderer_, s);
      entry.rendered.w = s->w;
      entry.rendered.h = s->h;
      SDL_FreeSurface(s);
      if (entry.rendered.texture) SDL_SetTextureBlendMode(entry.rendered.texture, SDL_BLENDMODE_BLEND);
      ++renders_;
    }
  }
  auto [it, inserted] = cache_.emplace(Key{std::string(text), linePixels, static_cast<int>(align)}, entry);
  return it->second.rendered.texture ? &it->second.rendered : nullptr;
}

void TextPainter::EndFrame() {
  ++frame_;
  if (cache_.size() <= kKeepTexts) return;
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (frame_ - it->second.lastUsed > kUnusedFrames) {
      SDL_DestroyTexture(it->second.rendered.texture);
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace zoki::sdl
