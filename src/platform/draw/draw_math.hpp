// The arithmetic of drawing, kept apart from SDL so that it can be tested on its own: colour
// channels to bytes, world rectangles to pixels, and the part of a picture a fill amount shows.
#pragma once

#include <cstdint>

#include "platform/engine/math.hpp"
#include "platform/engine/ui.hpp"

namespace zoki::draw {

/// A colour channel as a byte. The stored colour may lie outside 0..1 (a pulsing label drives its
/// alpha from -0.6 to 2.2); drawing clamps it here, never in the stored value.
std::uint8_t ChannelByte(float v);

/// A rectangle in pixels, origin at the top left, y down.
struct PixelRect {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  float cx() const { return x + w * 0.5f; }
  float cy() const { return y + h * 0.5f; }
};

/// Whole pixels of a picture.
struct SourceRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

/// The pixels a world rectangle covers on a screen of screenW × screenH through `camera`.
PixelRect ToScreen(const Camera& camera, const Rect& world, float screenW, float screenH);

/// What shows of a texW × texH picture drawn into `dst` at fill amount `amount` (clamped to
/// 0..1): horizontal fills from the left, vertical from the bottom; the radial fill is drawn as a
/// horizontal one. `pivot` is the centre of the whole rectangle relative to the cropped one's top
/// left, so that a rotated, partly filled picture still turns about the object's centre.
struct FillCrop {
  bool empty = false;
  SourceRect src;
  PixelRect dst;
  float pivotX = 0.0f;
  float pivotY = 0.0f;
};
FillCrop CropForFill(Image::FillMethod method, float amount, int texW, int texH, const PixelRect& dst);

/// SDL turns clockwise on screen for a positive angle; the world turns counter-clockwise.
inline double ScreenAngle(float worldRotationZ) { return -static_cast<double>(worldRotationZ); }

}  // namespace zoki::draw
