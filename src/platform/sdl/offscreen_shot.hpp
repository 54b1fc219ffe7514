// Pictures without a window: the scene drawn by the same SceneRenderer into a software renderer
// on a surface, and written as a PNG. Needs no display; headless scripts take shots with it.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/scene.hpp"
#include "platform/sdl/scene_renderer.hpp"

struct SDL_Surface;
struct SDL_Renderer;

namespace zoki::sdl {

class OffscreenShot {
 public:
  explicit OffscreenShot(RendererConfig config);
  ~OffscreenShot();
  OffscreenShot(const OffscreenShot&) = delete;
  OffscreenShot& operator=(const OffscreenShot&) = delete;

  /// Draws `scene` at width × height pixels. False, with `error` set, when the surface or the
  /// renderer cannot be made.
  bool Render(const Scene& scene, int width, int height, std::string& error);
  /// Render, then write the picture to `path` as a PNG.
  bool SavePng(const Scene& scene, int width, int height, const std::string& path, std::string& error);
  /// The last rendered picture (32-bit ARGB), or null.
  SDL_Surface* surface() const { return surface_; }
  SceneRenderer* renderer() const { return scene_.get(); }

 private:
  RendererConfig config_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SceneRenderer> scene_;
};

}  // namespace zoki::sdl
