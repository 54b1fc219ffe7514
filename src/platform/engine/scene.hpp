// A Scene owns its objects, their components, their routines and delayed calls, and runs the
// steps of a frame for them (the Engine calls the steps in order; see engine.hpp).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/object.hpp"
#include "platform/engine/physics.hpp"
#include "platform/engine/routine.hpp"

namespace zoki {

class Camera;
class Engine;

class Scene {
 public:
  Scene(Engine& engine, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  Engine& engine() const { return *engine_; }

  /// A new, active object at the end of the hierarchy (or of the parent's children).
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  /// An object kept out of play: never updated, drawn, touched or found; only copied by Instantiate.
  GameObject& CreateTemplate(std::string name);
  /// A deep copy of `original` and its children (inactive ones included) at a world position,
  /// as a root. Components are copied and their references into the copied tree re-pointed.
  /// A copy of a template without children, once removed, is kept as a spare, and the next copy
  /// of that template is made in it: steady play, where walkers come and go every bar, makes no
  /// heap allocation. Such a copy is a new object all the same (a new creation number; Awake,
  /// OnEnable and Start run again), and its components' destructors run when the scene goes.
  GameObject& Instantiate(const GameObject& original, Vec3 position);
  /// Makes `count` spare copies of a template without children now (while the scene is built),
  /// so that even the first copies made in play come without allocating.
  void MakeSpares(const GameObject& templ, int count);
  /// Spare copies kept for reuse (for tests).
  std::size_t SpareCopies() const { return spares_.size(); }
  /// Removes the object and its children at the end of the frame.
  void Destroy(GameObject& object);

  /// The first live object of that name, shown or hidden; templates are not found.
  GameObject* Find(std::string_view name) const;
  /// Every live object with that tag, in creation order; objects already marked for removal are left out.
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  /// Live objects in creation order.
  const std::vector<GameObject*>& objects() const { return objects_; }
  /// Calls fn for every live object in hierarchy (drawing) order: roots in creation order, each
  /// followed by its children depth first.
  /// No allocation: the drawing pass runs it every frame. `fn` must not add or remove objects.
  template <class Fn>
  void ForEachInHierarchyOrder(Fn&& fn) const {
    for (GameObject* root : roots_) VisitDepthFirst(*root, fn);
  }
  /// Live roots in creation order.
  const std::vector<GameObject*>& roots() const { return roots_; }

  Camera* mainCamera = nullptr;
  const std::vector<Collider2D*>& colliders() const { return colliders_; }
  /// A collider of an active object under the world point, or null.
  Collider2D* OverlapPoint(float x, float y) const;

  /// Scene clock: seconds since the scene loaded, and frames run since then.
  double time() const { return clock_.now; }
  std::uint64_t frame() const { return clock_.frame; }

  void StartRoutine(GameObject& owner, Routine routine);
  /// Calls fn once, `seconds` from now (at the earliest in the next frame); owned by `owner`.
  void Invoke(GameObject& owner, std::function<void()> fn, float seconds);
  std::size_t RoutineCount() const;

  // Frame steps, called by the Engine in this order.
  void FinishBuilding();   // after the scene builder: Awake, OnEnable, then Start of every active component
  void AdvanceClock(double now);
  void StartPending();
  void StepPhysics();
  void UpdateAll();
  void ResumeRoutines();
  void EndOfFrame();

 private:
  friend class GameObject;
  friend class Component;
  struct RoutineEntry {
    Routine::Handle handle;
    GameObject* owner;
  };
  struct DelayedCall {
    std::function<void()> fn;
    GameObject* owner;
    double due;
    std::uint64_t frame;
  };

  template <class Fn>
  static void VisitDepthFirst(GameObject& o, Fn& fn) {
    fn(o);
    for (GameObject* child : o.children()) VisitDepthFirst(*child, fn);
  }
  GameObject& NewObject(std::string name, GameObject* parent, bool isTemplate);
  void Register(Component& c);
  void ComponentAwake(Component& c);
  void Run(Routine::Handle h);
  template <class Ready>
  void ResumeWhere(Ready ready);
  void DestroyNow(GameObject& o);
  GameObject& CloneTree(const GameObject& src, GameObject* parent);
  /// A spare copy of `original` made a fresh one, or null when there is none (or it no longer
  /// matches the template).
  GameObject* ReuseSpare(const GameObject& original);

  Engine* engine_;
  std::string name_;
  std::vector<std::unique_ptr<GameObject>> storage_;
  std::vector<GameObject*> objects_;     // live, creation order
  std::vector<GameObject*> roots_;       // live roots, creation order
  std::vector<Component*> updaters_;     // behaviours, creation order
  std::vector<Component*> pendingStart_;
  // Raised by everything that can show or hide an object in the hierarchy (SetActive,
  // SetParent): the start step looks again at hidden components only when it has changed.
  std::uint64_t activity_ = 0;
  std::vector<Collider2D*> colliders_;
  std::vector<GameObject*> toDestroy_;
  std::vector<GameObject*> doomed_;  // the removals of this frame, while they are applied
  // Removed copies of templates, with the template each copies, kept for reuse.
  std::vector<std::pair<const GameObject*, std::unique_ptr<GameObject>>> spares_;
  // Instantiate's maps from the original's objects and components to the copy's, kept between
  // calls so that their room is made once.
  std::vector<std::pair<const GameObject*, GameObject*>> objMap_;
  std::vector<std::pair<const Component*, Component*>> compMap_;
  std::vector<RoutineEntry> routines_;
  std::vector<DelayedCall> delayed_;
  RoutineClock clock_{};
  std::uint64_t nextOrder_ = 0;
  bool building_ = true;
  bool dying_ = false;
};

}  // namespace zoki
