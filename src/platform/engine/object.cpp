/*
 * Keeps the object tree and derives world state from it: activity, position, scale and rotation
 * are worked out by walking up the parents at each call. SetActive and SetParent change the tree,
 * raise the scene's activity count and pass a change of hierarchy state to NotifyActiveChange,
 * which calls the component hooks. Components reach scene, engine and services through their
 * owner, so they must be attached first.
 */
#include "platform/engine/object.hpp"

#include <algorithm>

#include "platform/engine/engine.hpp"
#include "platform/engine/scene.hpp"

namespace zoki {

Scene& Component::scene() const { return owner_->scene(); }
Engine& Component::engine() const { return owner_->scene().engine(); }
const Services& Component::services() const { return engine().services(); }

void Component::StartRoutine(Routine routine) { owner_->scene().StartRoutine(*owner_, std::move(routine)); }

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o != nullptr; o = o->parent_) {
    if (!o->activeSelf_) return false;
  }
  return true;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  ++scene_->activity_;
  NotifyActiveChange();
}

void GameObject::NotifyActiveChange() {
  if (template_ || scene_->building_) return;
  const bool on = activeInHierarchy();
  for (auto& c : components_) {
    if (!c->awake_) continue;
    const bool should = on && c->enabled;
    // Compares with what the component was last told, so OnEnable and OnDisable alternate and
    // neither repeats.
    if (should == c->enabledInHierarchy_) continue;
    c->enabledInHierarchy_ = should;
    if (should) {
      c->OnEnable();
    } else {
      c->OnDisable();
    }
  }
  for (GameObject* child : children_) {
    // A child that is itself inactive stays hidden whatever its parents do, so its whole subtree
    // is skipped.
    if (child->activeSelf_) child->NotifyActiveChange();
  }
}

void GameObject::SetParent(GameObject* parent) {
  if (parent == parent_ || parent == this) return;
  ++scene_->activity_;
  auto& siblings = parent_ ? parent_->children_ : scene_->roots_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  // Must be read before parent_ changes, because activeInHierarchy walks the parent chain.
  const bool wasActive = activeInHierarchy();
  parent_ = parent;
  // A template without a parent is kept out of the scene's roots.
  if (!template_) {
    (parent_ ? parent_->children_ : scene_->roots_).push_back(this);
  } else if (parent_) {
    parent_->children_.push_back(this);
  }
  if (wasActive != activeInHierarchy()) NotifyActiveChange();
}

Vec3 GameObject::lossyScale() const {
  Vec3 s = localScale_;
  for (const GameObject* p = parent_; p != nullptr; p = p->parent_) {
    s = {s.x * p->localScale_.x, s.y * p->localScale_.y, s.z * p->localScale_.z};
  }
  return s;
}

Vec3 GameObject::position() const {
  if (!parent_) return localPosition_;
  const Vec3 base = parent_->position();
  const Vec3 s = parent_->lossyScale();
  // With a root parent at x 10 and scale 2, local x 3 gives 10 + 3 * 2 = 16.
  return {base.x + localPosition_.x * s.x, base.y + localPosition_.y * s.y, base.z + localPosition_.z * s.z};
}

void GameObject::SetPosition(Vec3 world) {
  if (!parent_) {
    localPosition_ = world;
    return;
  }
  const Vec3 base = parent_->position();
  const Vec3 s = parent_->lossyScale();
  // An axis the parent scales to zero has no inverse, so its local coordinate becomes 0.
  auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
  localPosition_ = {div(world.x - base.x, s.x), div(world.y - base.y, s.y), div(world.z - base.z, s.z)};
}

float GameObject::worldRotationZ() const {
  float z = 0.0f;
  for (const GameObject* o = this; o != nullptr; o = o->parent_) z += o->localRotation_.z;
  return z;
}

Component* GameObject::GetComponentByName(std::string_view typeName) const {
  for (const auto& c : components_) {
    if (typeName == c->TypeName()) return c.get();
  }
  return nullptr;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  c->owner_ = this;
  Component& ref = *c;
  components_.push_back(std::move(c));
  if (!template_) scene_->Register(ref);
}

}  // namespace zoki
