// Components describe their public fields and operations once, by name, through an Inspector.
//
// The same description serves three readers: the scene builder binds buttons to operations by
// name, the headless driver prints fields and calls operations, and Instantiate re-points the
// references of a copied object at the copies. Nothing on a per-frame path uses it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace zoki {

class Component;
class GameObject;

class Inspector {
 public:
  virtual ~Inspector() = default;

  virtual void Int(const char* /*name*/, std::int32_t& /*value*/) {}
  virtual void Float(const char* /*name*/, float& /*value*/) {}
  virtual void IntArray(const char* /*name*/, std::vector<std::int32_t>& /*values*/) {}
  /// A public operation with no arguments and no result.
  virtual void Op(const char* /*name*/, const std::function<void()>& /*call*/) {}

  /// A reference to a scene object.
  virtual void ObjectRef(const char* /*name*/, GameObject*& /*slot*/) {}
  /// A reference to a component, seen as its base; `assign` stores a replacement of the same class.
  virtual void ComponentRef(const char* /*name*/, Component* /*current*/,
                            const std::function<void(Component*)>& /*assign*/) {}

  template <class T>
  void Ref(const char* name, T*& slot) {
    if constexpr (std::is_base_of_v<GameObject, T>) {
      ObjectRef(name, slot);
    } else {
      static_assert(std::is_base_of_v<Component, T>, "references point at objects or components");
      ComponentRef(name, slot, [&slot](Component* c) { slot = dynamic_cast<T*>(c); });
    }
  }
  template <class T>
  void RefArray(const char* name, std::vector<T*>& slots) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const std::string element = std::string(name) + "[" + std::to_string(i) + "]";
      Ref(element.c_str(), slots[i]);
    }
  }
};

}  // namespace zoki
