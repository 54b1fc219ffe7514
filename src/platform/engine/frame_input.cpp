/*
 * Turns a live object into a path of names plus an ordinal, and back. Both directions count
 * same-path objects in the scene's hierarchy order, so a reference finds its object again only
 * while names and that order match.
 */
#include "platform/engine/frame_input.hpp"

#include "platform/engine/scene.hpp"

namespace zoki {

namespace {

std::string PathOf(const GameObject& object) {
  std::string path = object.name();
  for (const GameObject* p = object.parent(); p != nullptr; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

// Whether the object's path is `path`, compared name by name from the object up.
bool HasPath(const GameObject& object, std::string_view path) {
  const GameObject* o = &object;
  while (o != nullptr) {
    const std::string& name = o->name();
    // For "Canvas/Start", an object named "Start" leaves "Canvas/"; the slash goes and the parent
    // must then match "Canvas".
    if (path.size() < name.size() || path.substr(path.size() - name.size()) != name) return false;
    path.remove_suffix(name.size());
    o = o->parent();
    if (o == nullptr) return path.empty();
    if (path.empty() || path.back() != '/') return false;
    path.remove_suffix(1);
  }
  return path.empty();
}

}  // namespace

ObjectRef RefOf(const Scene& scene, const GameObject& object) {
  ObjectRef ref{PathOf(object), 0};
  bool found = false;
  scene.ForEachInHierarchyOrder([&](GameObject& o) {
    if (found) return;
    if (&o == &object) {
      found = true;
    } else if (HasPath(o, ref.path)) {
      // Counts only matches ahead of the object: the third of three gets ordinal 2, which Resolve
      // reaches after skipping two.
      ++ref.ordinal;
    }
  });
  return ref;
}

GameObject* Resolve(const Scene& scene, const ObjectRef& ref) {
  if (ref.path.empty()) return nullptr;
  GameObject* hit = nullptr;
  std::uint32_t seen = 0;
  scene.ForEachInHierarchyOrder([&](GameObject& o) {
    if (hit || !HasPath(o, ref.path)) return;
    if (seen++ == ref.ordinal) hit = &o;
  });
  return hit;
}

}  // namespace zoki
