// 2D physics, as much as the game needs: box colliders, trigger contacts reported once when a
// pair starts to overlap, and a point query.
#pragma once

#include <utility>
#include <vector>

#include "platform/engine/object.hpp"

namespace zoki {

class Collider2D final : public ComponentOf<Collider2D> {
 public:
  const char* TypeName() const override { return "BoxCollider2D"; }
  float width = 1.0f;
  float height = 1.0f;
  Vec2 offset{};
  /// Contacts are reported for pairs in which at least one collider is a trigger.
  bool isTrigger = false;
  Rect WorldRect() const;
};

/// Tracks which pairs overlap, so each new overlap is reported once.
class Physics2D {
 public:
  /// Room for the pairs of a busy board (walkers waiting at the spawn point all overlap).
  Physics2D() {
    touching_.reserve(64);
    fresh_.reserve(64);
    next_.reserve(64);
    placed_.reserve(256);
    triggers_.reserve(64);
  }
  /// Reports every pair that overlaps now and did not at the last step, to both objects'
  /// components, in creation order. Pairs that stopped overlapping are forgotten.
  void Step(const std::vector<Collider2D*>& colliders);
  /// One collider of an active object whose rectangle contains the point (the latest created
  /// wins where several do), or null.
  static Collider2D* OverlapPoint(const std::vector<Collider2D*>& colliders, float x, float y);
  void Forget(const Collider2D* c);
  void Clear() { touching_.clear(); }

 private:
  std::vector<std::pair<const Collider2D*, const Collider2D*>> touching_;
  std::vector<std::pair<Collider2D*, Collider2D*>> fresh_;
  std::vector<std::pair<const Collider2D*, const Collider2D*>> next_;
  // Each live collider's world rectangle, worked out once per step.
  struct Placed {
    Collider2D* collider;
    Rect rect;
  };
  std::vector<Placed> placed_;
  std::vector<std::size_t> triggers_;  // the places in placed_ of the triggers
};

}  // namespace zoki
