#include "platform/sdl/offscreen_shot.hpp"

#include <SDL.h>
#include <SDL_image.h>

namespace zoki::sdl {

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
  if (IMG_SavePNG(surface_, path.c_str()) != 0) {
    error = "cannot write " + path + ": " + SDL_GetError();
    return false;
  }
  return true;
}

}  // namespace zoki::sdl
