// Pictures of the screen: what the screen capture takes and the JPEG encoder writes, behind two
// small interfaces so that every binding brings its own (the window reads back its renderer, a
// headless run draws the scene offscreen, a browser reads its canvas).
//
//   ScreenCapture   the finished frame at the screen's own size     null: "no screen to capture"
//   JpegEncoder     a picture as JPEG bytes at a quality of 1..100   null: "no JPEG encoder"
//
// The real ones live in the bindings (platform/sdl). Both run on the frame thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zoki::picture {

/// 8-bit RGBA pixels, row by row from the top, 4 bytes a pixel, no padding between rows.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  bool empty() const { return width <= 0 || height <= 0; }
};

class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;
  /// The frame drawn last, at the screen's own resolution. False, with `error` set, when there
  /// is none to be had.
  virtual bool Capture(Picture& out, std::string& error) = 0;
};

class JpegEncoder {
 public:
  virtual ~JpegEncoder() = default;
  /// `picture` as a JPEG file's bytes at `quality` (1..100). False, with `error` set, when it
  /// cannot be encoded.
  virtual bool Encode(const Picture& picture, int quality, std::string& out, std::string& error) = 0;
};

class NullScreenCapture final : public ScreenCapture {
 public:
  bool Capture(Picture&, std::string& error) override {
    error = "no screen to capture in this program";
    return false;
  }
};

class NullJpegEncoder final : public JpegEncoder {
 public:
  bool Encode(const Picture&, int, std::string&, std::string& error) override {
    error = "no JPEG encoder in this program";
    return false;
  }
};

}  // namespace zoki::picture
