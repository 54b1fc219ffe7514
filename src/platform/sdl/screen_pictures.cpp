/*
 * Turns a rendered screen into pixels in memory, and pixels into a JPEG. RendererCapture reads
 * back an existing renderer, while OffscreenCapture draws the engine's active scene anew through
 * OffscreenShot. Both deliver tightly packed RGBA, width * height * 4 bytes, which is the layout
 * SdlJpegEncoder checks for before it encodes. All three pass their size through SizeFits first,
 * and failures come back as false with a reason in `error`.
 */
#include "platform/sdl/screen_pictures.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "platform/sdl/offscreen_shot.hpp"

namespace zoki::sdl {

namespace {

// The largest side a picture may have here: SDL surfaces count bytes in an int.
constexpr int kMaxSide = 16384;

// At the limit a picture takes 16384 * 16384 * 4 = 1,073,741,824 bytes, which an int still holds;
// 32768 on a side would need four times that and overflow it.
bool SizeFits(int w, int h, std::string& error) {
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
    error = "the screen has no usable size (" + std::to_string(w) + "x" + std::to_string(h) + ")";
    return false;
  }
  return true;
}

// Writing into a growing string: SDL's own memory streams have a fixed size.
Sint64 StringSize(SDL_RWops* rw) { return static_cast<Sint64>(static_cast<std::string*>(rw->hidden.unknown.data1)->size()); }
// SDL_RWtell asks through seek. Writes only append, so the length is the current position, and
// requests to move are ignored.
Sint64 StringSeek(SDL_RWops* rw, Sint64, int) { return StringSize(rw); }
size_t StringRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
size_t StringWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  auto* out = static_cast<std::string*>(rw->hidden.unknown.data1);
  out->append(static_cast<const char*>(data), size * count);
  return count;
}
int StringClose(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

}  // namespace

bool RendererCapture::Capture(picture::Picture& out, std::string& error) {
  int w = 0;
  int h = 0;
  if (!renderer_ || SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) {
    error = std::string("cannot read the window's size: ") + SDL_GetError();
    return false;
  }
  if (!SizeFits(w, h, error)) return false;
  out.width = w;
  out.height = h;
  out.rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
  // Reads the current render target, so it has to run after drawing and before SDL_RenderPresent,
  // which leaves the back buffer undefined.
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), w * 4) != 0) {
    error = std::string("cannot read the window's picture: ") + SDL_GetError();
    out = {};
    return false;
  }
  return true;
}

OffscreenCapture::OffscreenCapture(const Engine& engine, RendererConfig config)
    : engine_(engine), config_(std::move(config)) {}

OffscreenCapture::~OffscreenCapture() = default;

bool OffscreenCapture::Capture(picture::Picture& out, std::string& error) {
  const Scene* scene = engine_.activeScene();
  if (!scene) {
    error = "no scene to capture";
    return false;
  }
  const int w = static_cast<int>(engine_.screenWidth);
  const int h = static_cast<int>(engine_.screenHeight);
  if (!SizeFits(w, h, error)) return false;
  // Kept between captures, so the surface and the loaded pictures are reused while the size stays
  // the same.
  if (!shot_) shot_ = std::make_unique<OffscreenShot>(config_);
  if (!shot_->Render(*scene, w, h, error)) return false;
  SDL_Surface* s = shot_->surface();
  out.width = w;
  out.height = h;
  out.rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
  if (SDL_ConvertPixels(w, h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), w * 4) != 0) {
    error = std::string("cannot read the offscreen picture: ") + SDL_GetError();
    out = {};
    return false;
  }
  return true;
}

bool SdlJpegEncoder::Encode(const picture::Picture& picture, int quality, std::string& out, std::string& error) {
  if (!SizeFits(picture.width, picture.height, error)) return false;
  // SDL is told only a pitch and a height, so a shorter buffer would be read past its end. A
  // 640x480 picture must bring 1,228,800 bytes.
  if (picture.rgba.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4) {
    error = "the picture's pixels do not match its size";
    return false;
  }
  // SDL only reads the pixels here, though its signature takes them as writable.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(picture.rgba.data()), picture.width,
                                                            picture.height, 32, picture.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    error = std::string("cannot hand the picture to the encoder: ") + SDL_GetError();
    return false;
  }
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) {
    SDL_FreeSurface(surface);
    error = "out of memory";
    return false;
  }
  out.clear();
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &out;
  rw->size = StringSize;
  rw->seek = StringSeek;
  rw->read = StringRead;
  rw->write = StringWrite;
  rw->close = StringClose;
  // The 1 makes SDL_image close `rw`, which frees it through StringClose; `out` stays with the
  // caller. A quality of 0 becomes 1 and 250 becomes 100.
  const int rc = IMG_SaveJPG_RW(surface, rw, 1, std::clamp(quality, 1, 100));
  SDL_FreeSurface(surface);
  if (rc != 0 || out.empty()) {
    error = std::string("cannot encode the picture as JPEG: ") + SDL_GetError();
    out.clear();
    return false;
  }
  return true;
}

}  // namespace zoki::sdl
