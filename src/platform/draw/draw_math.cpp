/*
 * Turns float colours, world rectangles and fill amounts into bytes and pixels, with no state kept
 * between calls.
 */
#include "platform/draw/draw_math.hpp"

#include <algorithm>
#include <cmath>

namespace zoki::draw {

std::uint8_t ChannelByte(float v) {
  // Written as a negated test so that NaN, which fails every comparison, also ends up as 0 and
  // never reaches lround.
  if (!(v > 0.0f)) return 0;  // negative, zero or NaN
  if (v >= 1.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

PixelRect ToScreen(const Camera& camera, const Rect& world, float screenW, float screenH) {
  const Vec2 c = camera.WorldToScreen({world.cx, world.cy}, screenW, screenH);
  const float ppu = camera.PixelsPerUnit(screenH);
  const float w = world.w * ppu;
  const float h = world.h * ppu;
  return {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
}

FillCrop CropForFill(Image::FillMethod method, float amount, int texW, int texH, const PixelRect& dst) {
  FillCrop out;
  out.src = {0, 0, texW, texH};
  out.dst = dst;
  out.pivotX = dst.w * 0.5f;
  out.pivotY = dst.h * 0.5f;
  const float f = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
  if (f >= 1.0f) return out;
  if (method == Image::FillMethod::Vertical) {
    const int h = static_cast<int>(std::lround(static_cast<float>(texH) * f));
    // Texture rows run downwards, so the bottom part starts at texH - h: 64 rows at 0.25 give 16
    // rows from row 48.
    out.src = {0, texH - h, texW, h};
    const float shown = dst.h * f;
    out.dst = {dst.x, dst.y + dst.h - shown, dst.w, shown};
    // Negative once less than half shows: height 100 at 0.25 gives 50 - 75 = -25, above the
    // cropped top.
    out.pivotY = dst.h * 0.5f - (dst.h - shown);
    out.empty = h <= 0;
  } else {
    const int w = static_cast<int>(std::lround(static_cast<float>(texW) * f));
    out.src = {0, 0, w, texH};
    out.dst = {dst.x, dst.y, dst.w * f, dst.h};
    out.empty = w <= 0;
  }
  return out;
}

}  // namespace zoki::draw
