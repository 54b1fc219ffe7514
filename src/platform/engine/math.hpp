// Small value types shared by the engine: positions, colours, rectangles.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zoki {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
};

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

/// A colour with float channels, 0..1 in ordinary use. Values outside that range are kept as
/// they are (a pulsing label may drive alpha past 1); whoever draws clamps them.
struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;
  friend bool operator==(const Color&, const Color&) = default;
};

/// A colour from 8-bit channels, the way the game states its colours.
constexpr Color Color32(int r, int g, int b, int a) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
          static_cast<float>(a) / 255.0f};
}

/// An axis-aligned rectangle in world units, by its centre and size.
struct Rect {
  float cx = 0.0f;
  float cy = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  /// Inside, edges included.
  bool Contains(float x, float y) const {
    return x >= cx - w * 0.5f && x <= cx + w * 0.5f && y >= cy - h * 0.5f && y <= cy + h * 0.5f;
  }
  /// Overlap with a positive area: rectangles that only touch along an edge do not overlap.
  bool Overlaps(const Rect& o) const {
    return std::abs(cx - o.cx) * 2.0f < w + o.w && std::abs(cy - o.cy) * 2.0f < h + o.h;
  }
};

}  // namespace zoki
