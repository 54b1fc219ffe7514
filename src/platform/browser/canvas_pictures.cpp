#include "platform/browser/canvas_pictures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" {
// library_zoki.js. Pixels: 1 and *rgba malloc'd (*width × *height × 4 bytes) of the page's canvas
// (null cmds), or of the list `cmds` drawn on a scratch canvas of `w` × `h`; 0 without a canvas.
int zoki_canvas_pixels(const float* cmds, int count, int w, int h, int* width, int* height, std::uint8_t** rgba);
// The JPEG file of those pixels at `quality` (0..1): 1 and *bytes malloc'd, 0 when the browser
// cannot write one.
int zoki_canvas_jpeg(const std::uint8_t* rgba, int width, int height, double quality, char** bytes, int* size);
}

namespace zoki::browser {

namespace {

bool TakePixels(const float* cmds, int count, int width, int height, picture::Picture& out) {
  int w = 0;
  int h = 0;
  std::uint8_t* rgba = nullptr;
  if (!zoki_canvas_pixels(cmds, count, width, height, &w, &h, &rgba) || !rgba) return false;
  out.width = w;
  out.height = h;
  out.rgba.assign(rgba, rgba + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u);
  std::free(rgba);
  return !out.empty();
}

}  // namespace

bool PageCanvasCapture::Capture(picture::Picture& out, std::string& error) {
  if (TakePixels(nullptr, 0, 0, 0, out)) return true;
  error = "the page has no canvas to capture";
  return false;
}

bool OffscreenCanvasCapture::Capture(picture::Picture& out, std::string& error) {
  const Scene* scene = engine_.activeScene();
  const int w = static_cast<int>(std::lround(engine_.screenWidth));
  const int h = static_cast<int>(std::lround(engine_.screenHeight));
  if (!scene || w <= 0 || h <= 0) {
    error = "no scene to capture";
    return false;
  }
  renderer_.Build(*scene, static_cast<float>(w), static_cast<float>(h));
  const std::vector<float>& cmds = renderer_.commands();
  if (TakePixels(cmds.data(), static_cast<int>(cmds.size()), w, h, out)) return true;
  error = "the page could not draw the picture";
  return false;
}

bool CanvasJpegEncoder::Encode(const picture::Picture& picture, int quality, std::string& out, std::string& error) {
  const std::size_t bytesNeeded = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4u;
  if (picture.empty() || picture.rgba.size() != bytesNeeded) {
    error = "no picture to encode";
    return false;
  }
  char* bytes = nullptr;
  int size = 0;
  if (!zoki_canvas_jpeg(picture.rgba.data(), picture.width, picture.height, std::clamp(quality, 1, 100) / 100.0, &bytes,
                        &size) ||
      !bytes) {
    error = "the browser could not write the JPEG";
    return false;
  }
  out.assign(bytes, static_cast<std::size_t>(size));
  std::free(bytes);
  return true;
}

}  // namespace zoki::browser
