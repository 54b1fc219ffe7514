#include "platform/engine/physics.hpp"

#include <algorithm>

namespace zoki {

Rect Collider2D::WorldRect() const {
  const Vec3 p = gameObject().position();
  const Vec3 s = gameObject().lossyScale();
  return {p.x + offset.x * s.x, p.y + offset.y * s.y, width * std::abs(s.x), height * std::abs(s.y)};
}

namespace {
bool Live(const Collider2D* c) { return c->enabled && c->gameObject().activeInHierarchy() && !c->gameObject().destroyed(); }
}  // namespace

void Physics2D::Step(const std::vector<Collider2D*>& colliders) {
  fresh_.clear();
  next_.clear();
  // The live colliders and their rectangles first, in their order: the pairs below are then
  // the same as comparing them one by one, at a fraction of the cost.
  placed_.clear();
  triggers_.clear();
  for (Collider2D* c : colliders) {
    if (!Live(c)) continue;
    if (c->isTrigger) triggers_.push_back(placed_.size());
    placed_.push_back({c, c->WorldRect()});
  }
  // Only pairs with a trigger in them count: a trigger against every collider after it, any
  // other collider against the triggers after it; either way in the colliders' order.
  const std::size_t n = placed_.size();
  auto pair = [this](std::size_t i, std::size_t j) {
    Collider2D* a = placed_[i].collider;
    Collider2D* b = placed_[j].collider;
    if (&a->gameObject() == &b->gameObject() || !placed_[i].rect.Overlaps(placed_[j].rect)) return;
    next_.emplace_back(a, b);
    if (std::find(touching_.begin(), touching_.end(), next_.back()) == touching_.end()) fresh_.emplace_back(a, b);
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (placed_[i].collider->isTrigger) {
      for (std::size_t j = i + 1; j < n; ++j) pair(i, j);
    } else {
      const auto after = std::upper_bound(triggers_.begin(), triggers_.end(), i);
      for (auto t = after; t != triggers_.end(); ++t) pair(i, *t);
    }
  }
  touching_.swap(next_);
  // Report after the sweep, so a handler that moves or hides objects does not disturb it.
  for (auto& [a, b] : fresh_) {
    for (const auto& c : a->gameObject().components()) c->OnTriggerEnter2D(*b);
    for (const auto& c : b->gameObject().components()) c->OnTriggerEnter2D(*a);
  }
}

Collider2D* Physics2D::OverlapPoint(const std::vector<Collider2D*>& colliders, float x, float y) {
  for (auto it = colliders.rbegin(); it != colliders.rend(); ++it) {
    if (Live(*it) && (*it)->WorldRect().Contains(x, y)) return *it;
  }
  return nullptr;
}

void Physics2D::Forget(const Collider2D* c) {
  touching_.erase(std::remove_if(touching_.begin(), touching_.end(),
                                 [c](const auto& p) { return p.first == c || p.second == c; }),
                  touching_.end());
}

}  // namespace zoki
