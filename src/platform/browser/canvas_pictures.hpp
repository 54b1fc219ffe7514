// The screen capture and the JPEG encoder of the page (platform/picture's interfaces):
//
//   PageCanvasCapture    the page's canvas as it stands: called at the end of a frame, that is the
//                        frame just drawn, at the canvas's own size (its drawing buffer, so at the
//                        device pixel ratio)
//   OffscreenCanvasCapture
//                        the engine's active scene drawn by the canvas renderer on a canvas of its
//                        own at the engine's screen size (the page's headless runs, like `shot`)
//   CanvasJpegEncoder    the picture put on a scratch canvas and written by the browser's own
//                        encoder (toDataURL, image/jpeg) at the quality asked for
//
// All of them run on the page's main thread, which is the frame thread.
#pragma once

#include <string>

#include "platform/browser/canvas_renderer.hpp"
#include "platform/engine/engine.hpp"
#include "platform/picture/picture.hpp"

namespace zoki::browser {

class PageCanvasCapture final : public picture::ScreenCapture {
 public:
  bool Capture(picture::Picture& out, std::string& error) override;
};

class OffscreenCanvasCapture final : public picture::ScreenCapture {
 public:
  explicit OffscreenCanvasCapture(const Engine& engine) : engine_(engine) {}
  bool Capture(picture::Picture& out, std::string& error) override;

 private:
  const Engine& engine_;
  CanvasRenderer renderer_;
};

class CanvasJpegEncoder final : public picture::JpegEncoder {
 public:
  bool Encode(const picture::Picture& picture, int quality, std::string& out, std::string& error) override;
};

}  // namespace zoki::browser
