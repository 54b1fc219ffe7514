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
  const std::size_t n = colliders.size();
  for (std::size_t i = 0; i < n; ++i) {
    Collider2D* a = colliders[i];
    if (!Live(a)) continue;
    const Rect ra = a->WorldRect();
    for (std::size_t j = i + 1; j < n; ++j) {
      Collider2D* b = colliders[j];
      if (!a->isTrigger && !b->isTrigger) continue;
      if (&a->gameObject() == &b->gameObject() || !Live(b)) continue;
      if (!ra.Overlaps(b->WorldRect())) continue;
      next_.emplace_back(a, b);
      if (std::find(touching_.begin(), touching_.end(), next_.back()) == touching_.end()) fresh_.emplace_back(a, b);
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
