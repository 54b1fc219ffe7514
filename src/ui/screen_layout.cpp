/*
 * Refits the camera, the placed objects and the view-filling covers whenever the screen size or
 * the hand layout differs from the last pass. The order in Apply matters: the camera size gives
 * the view in world units, Fit uses that view to push objects towards the edges, and the covers
 * divide it by the scales the placements have just set. On other frames only objects that are new
 * or were moved from outside are fitted again. A cover registered after a pass therefore waits for
 * the next change or forced pass.
 */
#include "ui/screen_layout.hpp"

#include <algorithm>
#include <cmath>

#include "ui/camera_aspect.hpp"

namespace zoki {

float ScreenLayout::CameraSize(float w, float h, float base) {
  if (w <= 0.0f || h <= 0.0f) return base;
  // 1080 x 2400 gives 9 * 2400 / 1080 = 20, so 10; 1536 x 2048 gives only 12, so the frame height
  // wins and the result is 8.
  if (IsPortrait(w, h)) {
    // The portrait frame's width across the screen, or its height on a less tall screen.
    return std::max(kPortraitFrameW * h / w, kPortraitFrameH) * 0.5f;
  }
  // 1024 x 768 has the factor (768 / 9) * (16 / 1024) = 1.33, so a base of 5 becomes 6.67.
  return base * CameraAspectScale(w, h, 16.0f, 9.0f);
}

void ScreenLayout::Place(Placement p) {
  Tracked t;
  t.p = p;
  placed_.push_back(t);
}

// The size is copied now because Apply overwrites the image's own, and each later fit must start
// from the natural one.
void ScreenLayout::AddCover(Image& image, bool keepAspect, bool beyondFrameOnly) {
  covers_.push_back({&image, image.width, image.height, keepAspect, beyondFrameOnly});
}

void ScreenLayout::Fit(Tracked& t) const {
  std::int32_t hand = handLayout ? *handLayout : 0;
  if (hand < 0 || hand > 2) hand = 0;
  const bool tall = portrait_ != 0;
  const float extraW = std::max(0.0f, (viewW_ - (tall ? kPortraitFrameW : kLandscapeFrameW)) * 0.5f);
  const float extraH = std::max(0.0f, (viewH_ - kPortraitFrameH) * 0.5f);
  // Starting from the design position, not the current one, keeps repeated fits from adding the
  // edge shift twice.
  Vec3 at = t.design;
  float scale = 1.0f;
  // In portrait an object without portrait spots falls back to its landscape spots, if it has
  // them.
  const std::optional<ByHand>& spots = tall && t.p.portrait ? t.p.portrait : t.p.landscape;
  if (spots) {
    const Spot& s = (*spots)[static_cast<std::size_t>(hand)];
    at = s.at;
    scale = s.scale;
  }
  auto sideways = [&](Edge e) {
    if (e == Edge::Left || (e == Edge::Outward && at.x < 0.0f)) at.x -= extraW;
    if (e == Edge::Right || (e == Edge::Outward && at.x > 0.0f)) at.x += extraW;
  };
  sideways(t.p.edge);
  if (tall && t.p.portrait) {
    if (t.p.portraitEdge == Edge::Top) at.y += extraH;
    if (t.p.portraitEdge == Edge::Bottom) at.y -= extraH;
  }
  GameObject& o = *t.p.object;
  o.SetPosition(at);
  if (t.p.portrait || t.p.landscape) o.SetLocalScale({scale, scale, 1.0f});
  // Read back from the object, since Apply compares it exactly with a later position().
  t.lastSet = o.position();
  t.set = true;
}

void ScreenLayout::Apply(bool force) {
  const Engine& e = engine();
  const float w = e.screenWidth;
  const float h = e.screenHeight;
  const std::int32_t hand = handLayout ? *handLayout : 0;
  const bool changed = force || w != lastW_ || h != lastH_ || hand != lastHand_;
  if (changed) {
    lastW_ = w;
    lastH_ = h;
    lastHand_ = hand;
    portrait_ = IsPortrait(w, h) ? 1 : 0;
    if (camera) {
      // At load in landscape this is what CameraAspect has just given the camera.
      camera->orthographicSize = CameraSize(w, h, baseSize);
      viewH_ = 2.0f * camera->orthographicSize;
      viewW_ = h > 0.0f ? viewH_ * w / h : viewH_;
    }
  }
  for (Tracked& t : placed_) {
    if (!t.p.object) continue;
    // A position other than the one set here was written by someone else, so it becomes the new
    // design position.
    const bool moved = t.set && !(t.p.object->position() == t.lastSet);
    if (!t.set || moved) t.design = t.p.object->position();
    if (changed || moved || !t.set) Fit(t);
  }
  if (!changed) return;
  // After the placements: a cover inside a scaled panel is sized for its scale.
  const bool beyond = portrait_ != 0 || viewW_ > kLandscapeFrameW + 0.01f || viewH_ > kLandscapeFrameH + 0.01f;
  for (const Cover& c : covers_) {
    if (c.beyondFrameOnly) c.image->enabled = beyond;
    const Vec3 s = c.image->gameObject().lossyScale();
    const float sx = std::abs(s.x) > 0.0f ? std::abs(s.x) : 1.0f;
    const float sy = std::abs(s.y) > 0.0f ? std::abs(s.y) : 1.0f;
    const float coverW = viewW_ / sx;
    const float coverH = viewH_ / sy;
    // Example: a 20 x 10 picture in a 9 x 20 view gets k = 2, is shown 9.1 wide and 20 high, and
    // has a cropWidth of 9.1 / 40 = 0.2275.
    if (c.keepAspect) {
      // Scaled (never below its size) to cover the view, of which only the view is drawn.
      const float k = std::max({1.0f, coverW / c.width, coverH / c.height});
      const float shownW = std::min(c.width * k, coverW + 0.1f);
      const float shownH = std::min(c.height * k, coverH + 0.1f);
      c.image->width = shownW;
      c.image->height = shownH;
      c.image->cropWidth = shownW / (c.width * k);
      c.image->cropHeight = shownH / (c.height * k);
    } else {
      c.image->width = std::max(c.width, coverW + 0.1f);
      c.image->height = std::max(c.height, coverH + 0.1f);
    }
  }
}

}  // namespace zoki
