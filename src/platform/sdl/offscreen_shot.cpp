#include "platform/sdl/offscreen_shot.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zoki::sdl {

namespace {

// The PNG is made in memory and written by us, so that every write and the close are checked:
// SDL's file stream reports neither a full disk nor a failed close.
SDL_RWops* MemoryWriter(std::string& bytes) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &bytes;
  rw->size = [](SDL_RWops* self) -> Sint64 {
    return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
  };
  rw->seek = [](SDL_RWops* self, Sint64, int) -> Sint64 {
    return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
  };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
    static_cast<std::string*>(self->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
    return count;
  };
  rw->close = [](SDL_RWops* self) -> int {
    SDL_FreeRW(self);
    return 0;
  };
  return rw;
}

std::string SysError(int err) { return std::generic_category().message(err); }

// Writes bytes to path; false with the reason when any write or the close fails. A regular file
// left part-written is removed, so no broken picture stays behind.
bool WriteFile(const std::string& path, std::string_view bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write " + path + ": " + SysError(errno);
    return false;
  }
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  int err = 0;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0) return true;
  if (regular) ::unlink(path.c_str());
  error = "cannot write " + path + ": " + SysError(err);
  return false;
}

}  // namespace

OffscreenShot::OffscreenShot(RendererConfig config) : config_(std::move(config)) {}

OffscreenShot::~OffscreenShot() {
  scene_.reset();  // its textures belong to the renderer
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

bool OffscreenShot::Render(const Scene& scene, int width, int height, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "the picture size must be positive";
    return false;
  }
  if (!surface_ || surface_->w != width || surface_->h != height) {
    // A new size needs a new surface, and a software renderer is bound to its surface.
    scene_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
      error = std::string("cannot make a picture of that size: ") + SDL_GetError();
      return false;
    }
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
      error = std::string("cannot draw offscreen: ") + SDL_GetError();
      return false;
    }
    scene_ = std::make_unique<SceneRenderer>(renderer_, config_);
  }
  scene_->Draw(scene, static_cast<float>(width), static_cast<float>(height));
  SDL_RenderPresent(renderer_);
  return true;
}

bool OffscreenShot::SavePng(const Scene& scene, int width, int height, const std::string& path, std::string& error) {
  if (!Render(scene, width, height, error)) return false;
  std::string png;
  SDL_RWops* writer = MemoryWriter(png);
  if (!writer || IMG_SavePNG_RW(surface_, writer, 1) != 0) {
    error = std::string("cannot make the picture: ") + SDL_GetError();
    return false;
  }
  return WriteFile(path, png, error);
}

}  // namespace zoki::sdl
