// The screen capture and the JPEG encoder of the desktop binding (platform/picture's interfaces):
//
//   RendererCapture    reads back what the window's renderer holds: called at the end of a frame,
//                      that is the finished frame, about to be presented, at the window's size
//   OffscreenCapture   draws the engine's active scene with the window's drawing code into a
//                      software renderer at the engine's screen size (headless runs, like `shot`)
//   SdlJpegEncoder     SDL2_image's IMG_SaveJPG_RW (libjpeg-turbo) into memory
#pragma once

#include <memory>
#include <string>

#include "platform/engine/engine.hpp"
#include "platform/picture/picture.hpp"
#include "platform/sdl/scene_renderer.hpp"

struct SDL_Renderer;

namespace zoki::sdl {

class OffscreenShot;

class RendererCapture final : public picture::ScreenCapture {
 public:
  explicit RendererCapture(SDL_Renderer* renderer) : renderer_(renderer) {}
  bool Capture(picture::Picture& out, std::string& error) override;

 private:
  SDL_Renderer* renderer_;
};

class OffscreenCapture final : public picture::ScreenCapture {
 public:
  OffscreenCapture(const Engine& engine, RendererConfig config);
  ~OffscreenCapture() override;
  OffscreenCapture(const OffscreenCapture&) = delete;
  OffscreenCapture& operator=(const OffscreenCapture&) = delete;
  bool Capture(picture::Picture& out, std::string& error) override;

 private:
  const Engine& engine_;
  RendererConfig config_;
  std::unique_ptr<OffscreenShot> shot_;  // made at the first capture
};

class SdlJpegEncoder final : public picture::JpegEncoder {
 public:
  bool Encode(const picture::Picture& picture, int quality, std::string& out, std::string& error) override;
};

}  // namespace zoki::sdl
