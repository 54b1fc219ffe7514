// Scene objects and their components.
//
// A GameObject has a name, a tag, an active flag, a parent and a transform (world position,
// local rotation in degrees, local scale). Components carry the behaviour; the engine calls their
// hooks in the order of one frame (see engine.hpp). Objects are owned by their Scene and created
// only through it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/inspector.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/routine.hpp"

namespace zoki {

class Collider2D;
class Engine;
class GameObject;
class Scene;
struct Services;

class Component {
 public:
  Component() = default;
  Component(const Component&) = default;  // copied by Instantiate, then re-pointed
  virtual ~Component() = default;

  /// The class name, as the driver and the scene builder name it ("GameManager", "Image").
  virtual const char* TypeName() const = 0;
  /// A copy of this component for Instantiate; references are re-pointed afterwards.
  virtual std::unique_ptr<Component> Clone() const = 0;
  /// Makes this component a fresh copy of `original`, a component of the same class, as Clone
  /// would, but in place: Instantiate reuses a removed copy of a template this way. False, and
  /// nothing changed, for a class that cannot be assigned.
  virtual bool CopyFrom(const Component& original) = 0;
  /// True for behaviours with a per-frame Update; plain data components (images, colliders) skip it.
  virtual bool UpdatesEveryFrame() const { return false; }

  /// Runs once when the component is created, after the scene builder has set its fields.
  virtual void Awake() {}
  /// Runs each time the component becomes active in the hierarchy (after Awake when it starts active).
  virtual void OnEnable() {}
  /// Runs once before the first Update, after every component of the scene exists.
  virtual void Start() {}
  /// Runs every frame while the object is active in the hierarchy, after physics.
  virtual void Update() {}
  /// Runs when the component stops being active in the hierarchy, and before it is destroyed.
  virtual void OnDisable() {}
  /// Runs when a trigger collider on this object starts to overlap `other`, or the reverse.
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
  /// Public fields and operations by name.
  virtual void Describe(Inspector& /*ins*/) {}

  GameObject& gameObject() const { return *owner_; }
  Scene& scene() const;
  Engine& engine() const;
  /// The program's services (the engine's record).
  const Services& services() const;

  /// Starts a routine owned by this component's object; it runs to its first suspension now.
  void StartRoutine(Routine routine);

  bool enabled = true;

 protected:
  // Assigns the public fields only: what ties a component to its object and its place in the
  // frame stays.
  Component& operator=(const Component& other) {
    enabled = other.enabled;
    return *this;
  }

 private:
  friend class Scene;
  friend class GameObject;
  void ResetForCopy() {
    awake_ = false;
    started_ = false;
    enabledInHierarchy_ = false;
    hiddenAt_ = ~std::uint64_t{0};
  }
  template <class T>
  friend class ComponentOf;

  GameObject* owner_ = nullptr;
  bool awake_ = false;
  bool started_ = false;
  bool enabledInHierarchy_ = false;  // as last told by OnEnable/OnDisable
  // The scene's activity count when this component, waiting to start, was last found on an
  // object hidden in the hierarchy: while the count stays, so does the object.
  std::uint64_t hiddenAt_ = ~std::uint64_t{0};
};

/// Implements the boilerplate of a component class.
template <class T>
class ComponentOf : public Component {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<T>(static_cast<const T&>(*this)); }
  bool CopyFrom(const Component& original) override {
    if constexpr (std::is_copy_assignable_v<T>) {
      const T* from = dynamic_cast<const T*>(&original);
      if (!from) return false;
      static_cast<T&>(*this) = *from;
      ResetForCopy();
      return true;
    } else {
      return false;
    }
  }
};

/// A component with a per-frame Update.
template <class T>
class Behaviour : public ComponentOf<T> {
 public:
  bool UpdatesEveryFrame() const override { return true; }
};

class GameObject {
 public:
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view t) const { return tag_ == t; }

  bool activeSelf() const { return activeSelf_; }
  /// Active itself and every parent active.
  bool activeInHierarchy() const;
  /// Shows or hides the object; components hear OnEnable/OnDisable as their hierarchy state changes.
  void SetActive(bool active);

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  /// Makes room for this many children, for an object that gains and loses them in play.
  void ReserveChildren(std::size_t n) { children_.reserve(n); }
  /// Re-parents keeping the local position, rotation and scale as they are (so the world
  /// placement follows the new parent). A null parent makes it a root.
  void SetParent(GameObject* parent);

  /// World position: the parent's world position plus the local position scaled by the
  /// parent's world scale. (A parent's rotation turns the child's picture, not its offset:
  /// the game rotates only leaves.)
  Vec3 position() const;
  void SetPosition(Vec3 world);
  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p) { localPosition_ = p; }
  /// Local rotation, Euler angles in degrees.
  Vec3 localRotation() const { return localRotation_; }
  void SetLocalRotation(Vec3 degrees) { localRotation_ = degrees; }
  /// Rotation about z of this object and its parents, in degrees.
  float worldRotationZ() const;
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) { localScale_ = s; }
  Vec3 lossyScale() const;

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  Component* GetComponentByName(std::string_view typeName) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  /// Creates a component on this object. During scene building its Awake waits until the
  /// builder is done; on a live scene it runs at once.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }

  Scene& scene() const { return *scene_; }
  bool isTemplate() const { return template_; }
  bool destroyed() const { return destroyed_; }
  /// Creation order within the scene; Update runs in this order.
  std::uint64_t order() const { return order_; }

 private:
  friend class Scene;
  GameObject(Scene& scene, std::string name, std::uint64_t order) : scene_(&scene), name_(std::move(name)), order_(order) {}
  void Attach(std::unique_ptr<Component> c);
  void NotifyActiveChange();

  Scene* scene_;
  std::string name_;
  std::string tag_;
  bool activeSelf_ = true;
  bool template_ = false;
  bool destroyed_ = false;
  // The template this object is a copy of, when it can go back to the scene's pool of spare
  // copies once removed (a copy of a template without children).
  const GameObject* copyOf_ = nullptr;
  std::uint64_t order_;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  Vec3 localPosition_{};
  Vec3 localRotation_{};
  Vec3 localScale_{1.0f, 1.0f, 1.0f};
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace zoki
