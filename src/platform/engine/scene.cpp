/*
 * Owns the scene's objects in storage_ and threads raw pointers to them and their components
 * through working lists that the frame steps walk. A component enters by Register, gets Awake at
 * once or, while the scene is being built, in FinishBuilding, and gets Start from a later
 * StartPending. Destroy only marks an object; EndOfFrame takes it out of the lists, together with
 * the routines and delayed calls it owns. Removed copies of childless templates move to spares_,
 * where Instantiate looks before it clones.
 */
#include "platform/engine/scene.hpp"

#include <algorithm>

#include "platform/engine/engine.hpp"
#include "platform/engine/ui.hpp"

namespace zoki {
namespace detail {
// Defined in routine.cpp and declared here, not in routine.hpp, which offers only the reading side
// of the clock.
void SetCurrentRoutineClock(const RoutineClock& clock);
}  // namespace detail

namespace {

// Waits compare clock values that are sums of frame times, each a 32-bit float: allow for their
// rounding (a few parts in 1e8 of the wait), so that 200 frames of 0.005 s do count as one second.
constexpr double kClockSlack = 1e-6;

// Re-points references of copied components at the copies.
class RemapInspector final : public Inspector {
 public:
  RemapInspector(const std::vector<std::pair<const GameObject*, GameObject*>>& objects,
                 const std::vector<std::pair<const Component*, Component*>>& components)
      : objects_(objects), components_(components) {}
  // A reference to something outside the copied tree matches no pair and stays as it is, and so
  // does a null one.
  void ObjectRef(const char*, GameObject*& slot) override {
    for (const auto& [from, to] : objects_) {
      if (from == slot) {
        slot = to;
        return;
      }
    }
  }
  // The slot's concrete type is unknown here, so the new pointer goes back through the assign
  // callback.
  void ComponentRef(const char*, Component* current, const std::function<void(Component*)>& assign) override {
    for (const auto& [from, to] : components_) {
      if (from == current) {
        assign(to);
        return;
      }
    }
  }

 private:
  const std::vector<std::pair<const GameObject*, GameObject*>>& objects_;
  const std::vector<std::pair<const Component*, Component*>>& components_;
};

// Removes every occurrence and keeps the order of the rest, which the creation-ordered lists rely
// on. StartPending also uses it with null to sweep out emptied entries.
template <class T>
void EraseValue(std::vector<T*>& v, const T* value) {
  v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

}  // namespace

Scene::Scene(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

Scene::~Scene() {
  // Destroying a coroutine frame runs the destructors of its locals. With this flag set, a routine
  // they try to start is destroyed unrun instead of growing routines_ under the loop below.
  dying_ = true;
  for (auto& r : routines_) {
    if (r.handle) r.handle.destroy();
  }
  routines_.clear();
  delayed_.clear();
  // The physics belongs to the engine, so it is cleared here, before storage_ frees the colliders
  // it was stepped with.
  engine_->physics.Clear();
}

// A template goes into storage_ alone, which keeps it out of searches and drawing. An object is
// listed either among its parent's children or in roots_, not in both.
GameObject& Scene::NewObject(std::string name, GameObject* parent, bool isTemplate) {
  storage_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), nextOrder_++)));
  GameObject& o = *storage_.back();
  o.template_ = isTemplate;
  if (!isTemplate) objects_.push_back(&o);
  if (parent) {
    o.parent_ = parent;
    parent->children_.push_back(&o);
  } else if (!isTemplate) {
    roots_.push_back(&o);
  }
  return o;
}

// A child built under a template becomes a template too, so the whole tree stays out of play.
GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
  return NewObject(std::move(name), parent, parent != nullptr && parent->template_);
}

GameObject& Scene::CreateTemplate(std::string name) { return NewObject(std::move(name), nullptr, true); }

void Scene::Register(Component& c) {
  if (c.UpdatesEveryFrame()) updaters_.push_back(&c);
  if (auto* col = dynamic_cast<Collider2D*>(&c)) colliders_.push_back(col);
  // The first camera registered stays the main one until it is destroyed or mainCamera is set from
  // outside.
  if (auto* cam = dynamic_cast<Camera*>(&c); cam && !mainCamera) mainCamera = cam;
  pendingStart_.push_back(&c);
  c.hiddenAt_ = ~std::uint64_t{0};  // a new one (or a spare made anew) is looked at
  if (!building_) ComponentAwake(c);
}

// Awake runs even for a disabled or hidden component, OnEnable only for an enabled one on an
// active object. The enabled flag is read after Awake, so a component may switch itself off there.
// enabledInHierarchy_ records that OnEnable was sent, and EndOfFrame sends OnDisable only where it
// is set.
void Scene::ComponentAwake(Component& c) {
  c.awake_ = true;
  c.Awake();
  if (c.enabled && c.gameObject().activeInHierarchy()) {
    c.enabledInHierarchy_ = true;
    c.OnEnable();
  }
}

void Scene::FinishBuilding() {
  // Cleared before the Awake calls: a component added during them is missing from the list
  // collected below and must get its own Awake from Register.
  building_ = false;
  // Room for what play adds (walkers, their colliders, flashes, removals), made once here, so
  // that the frames of play do not grow these lists.
  constexpr std::size_t kRoom = 64;
  storage_.reserve(storage_.size() + kRoom);
  objects_.reserve(objects_.size() + kRoom);
  roots_.reserve(roots_.size() + kRoom);
  updaters_.reserve(updaters_.size() + kRoom);
  pendingStart_.reserve(pendingStart_.size() + kRoom);
  colliders_.reserve(colliders_.size() + kRoom);
  routines_.reserve(kRoom);
  delayed_.reserve(kRoom);
  toDestroy_.reserve(kRoom);
  doomed_.reserve(kRoom);
  spares_.reserve(spares_.size() + kRoom);
  detail::ReserveRoutineFrames(16);
  // Awake in creation order of objects, then of their components.
  std::vector<Component*> all;
  // Collected in full first, because Awake may create objects and so grow the lists walked here.
  for (GameObject* o : objects_) {
    for (auto& c : o->components_) all.push_back(c.get());
  }
  for (Component* c : all) ComponentAwake(*c);
  // Comes after every collected Awake, so Start can count on the other components being set up.
  StartPending();
}

// Copies the tree and notes each original with its copy in the two maps. The copies still refer to
// the original's objects and are not registered; Instantiate does both once the whole tree exists.
GameObject& Scene::CloneTree(const GameObject& src, GameObject* parent) {
  GameObject& o = NewObject(src.name_, parent, false);
  o.tag_ = src.tag_;
  o.activeSelf_ = src.activeSelf_;
  o.localPosition_ = src.localPosition_;
  o.localRotation_ = src.localRotation_;
  o.localScale_ = src.localScale_;
  objMap_.emplace_back(&src, &o);
  for (const auto& c : src.components_) {
    std::unique_ptr<Component> copy = c->Clone();
    copy->owner_ = &o;
    // The original may be a live object that is already awake and started, so the copy's lifecycle
    // flags are cleared.
    copy->awake_ = false;
    copy->started_ = false;
    copy->enabledInHierarchy_ = false;
    compMap_.emplace_back(c.get(), copy.get());
    o.components_.push_back(std::move(copy));
  }
  for (const GameObject* child : src.children_) CloneTree(*child, &o);
  return o;
}

GameObject* Scene::ReuseSpare(const GameObject& original) {
  auto it = std::find_if(spares_.begin(), spares_.end(), [&original](const auto& s) { return s.first == &original; });
  if (it == spares_.end()) return nullptr;
  // Taken out of spares_ before the check, so a spare that does not fit is freed on return and the
  // caller clones instead.
  std::unique_ptr<GameObject> spare = std::move(it->second);
  spares_.erase(it);
  GameObject& o = *spare;
  // A template does not change in play; should it have all the same, the spare is let go.
  bool fits = o.components_.size() == original.components_.size();
  for (std::size_t i = 0; fits && i < original.components_.size(); ++i) {
    fits = o.components_[i]->CopyFrom(*original.components_[i]);
  }
  if (!fits) return nullptr;
  o.name_ = original.name_;
  o.tag_ = original.tag_;
  o.activeSelf_ = original.activeSelf_;
  o.destroyed_ = false;
  // Takes a new creation number and joins the ends of the lists below, so it ranks as the newest
  // object.
  o.order_ = nextOrder_++;
  o.parent_ = nullptr;
  o.children_.clear();
  o.localPosition_ = original.localPosition_;
  o.localRotation_ = original.localRotation_;
  o.localScale_ = original.localScale_;
  storage_.push_back(std::move(spare));
  objects_.push_back(&o);
  roots_.push_back(&o);
  objMap_.emplace_back(&original, &o);
  for (std::size_t i = 0; i < original.components_.size(); ++i) {
    compMap_.emplace_back(original.components_[i].get(), o.components_[i].get());
  }
  return &o;
}

void Scene::MakeSpares(const GameObject& templ, int count) {
  if (!templ.template_ || !templ.children_.empty()) return;
  const std::uint64_t order = nextOrder_;  // spares take no creation number until they are used
  for (int i = 0; i < count; ++i) {
    objMap_.clear();
    compMap_.clear();
    GameObject& o = CloneTree(templ, nullptr);
    o.copyOf_ = &templ;
    // CloneTree has listed the copy as live. Taking it off both lists hides it, and since its
    // components were not registered, it gets no Awake, Start or Update. The template has no
    // children, so the copy is the last entry of storage_.
    EraseValue(objects_, &o);
    EraseValue(roots_, &o);
    spares_.emplace_back(&templ, std::move(storage_.back()));
    storage_.pop_back();
  }
  // With nextOrder_ at 10, three spares are numbered 10 to 12 and the next real object still gets
  // 10.
  nextOrder_ = order;
}

GameObject& Scene::Instantiate(const GameObject& original, Vec3 position) {
  objMap_.clear();
  compMap_.clear();
  const bool spareKind = original.template_ && original.children_.empty();
  GameObject* root = spareKind ? ReuseSpare(original) : nullptr;
  if (!root) root = &CloneTree(original, nullptr);
  // Marks the copy so that DestroyNow can keep it as a spare of this template.
  if (spareKind) root->copyOf_ = &original;
  // The copy is a root, so its local position is its world position.
  root->localPosition_ = position;
  RemapInspector remap(objMap_, compMap_);
  // References are re-pointed before the first Register, because Register may call Awake, which
  // should already find the copy's own parts.
  for (const auto& [from, to] : compMap_) to->Describe(remap);
  for (const auto& [from, to] : compMap_) Register(*to);
  return *root;
}

// Marks the object and its children and queues them, a parent ahead of the children marked with
// it. A second call does nothing, and templates are ignored. The object stays in the lists until
// EndOfFrame.
void Scene::Destroy(GameObject& object) {
  if (object.destroyed_ || object.template_) return;
  object.destroyed_ = true;
  toDestroy_.push_back(&object);
  for (GameObject* child : object.children_) Destroy(*child);
}

GameObject* Scene::Find(std::string_view name) const {
  for (GameObject* o : objects_) {
    if (o->name_ == name) return o;
  }
  return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> found;
  for (GameObject* o : objects_) {
    if (!o->destroyed_ && o->tag_ == tag) found.push_back(o);
  }
  return found;
}


Collider2D* Scene::OverlapPoint(float x, float y) const { return Physics2D::OverlapPoint(colliders_, x, y); }

// The awaits in routine code read the thread's current clock to stamp their waits, so it must be
// this scene's clock before the coroutine resumes.
void Scene::Run(Routine::Handle h) {
  detail::SetCurrentRoutineClock(clock_);
  h.resume();
}

void Scene::StartRoutine(GameObject& owner, Routine routine) {
  // Release takes the handle from the parameter, whose destructor would otherwise destroy the
  // coroutine on return.
  Routine::Handle h = routine.Release();
  if (!h || dying_) {
    if (h) h.destroy();
    return;
  }
  // The coroutine starts suspended, so this runs its first stretch. One that finishes without
  // waiting is destroyed here and is not listed.
  Run(h);
  if (h.done()) {
    h.destroy();
    return;
  }
  routines_.push_back({h, &owner});
}

// The frame number is stored so that even a delay of 0 seconds waits: a call made in frame 7 runs
// in frame 8 at the earliest.
void Scene::Invoke(GameObject& owner, std::function<void()> fn, float seconds) {
  delayed_.push_back({std::move(fn), &owner, clock_.now + static_cast<double>(seconds), clock_.frame});
}

// Entries whose routine ended during the current pass have an empty handle until the sweep and are
// not counted.
std::size_t Scene::RoutineCount() const {
  return static_cast<std::size_t>(std::count_if(routines_.begin(), routines_.end(), [](const RoutineEntry& r) { return bool(r.handle); }));
}

void Scene::AdvanceClock(double now) {
  clock_.now = now;
  ++clock_.frame;
}

void Scene::StartPending() {
  bool removed = false;
  // The size is read again each turn, so components added by a Start call are started in this same
  // pass. Indexing is needed because such additions may move the list's storage.
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (c == nullptr) continue;
    if (c->owner_->destroyed_) {
      pendingStart_[i] = nullptr;
      removed = true;
      continue;
    }
    // A component found hidden is skipped until activity_ changes, which saves walking up its
    // parents in each pass.
    if (!c->enabled || c->hiddenAt_ == activity_) continue;
    if (!c->owner_->activeInHierarchy()) {
      c->hiddenAt_ = activity_;
      continue;
    }
    // Emptied rather than erased, to keep the indices valid, and before Start runs, so the entry
    // is already used up.
    pendingStart_[i] = nullptr;
    removed = true;
    c->started_ = true;
    c->Start();
  }
  if (removed) EraseValue<Component>(pendingStart_, nullptr);
}

void Scene::StepPhysics() { engine_->physics.Step(colliders_); }

void Scene::UpdateAll() {
  // Behaviours created during this loop have not started and wait for the next frame.
  for (std::size_t i = 0; i < updaters_.size(); ++i) {
    Component* c = updaters_[i];
    if (!c->started_ || !c->enabled || !c->owner_->activeInHierarchy()) continue;
    c->Update();
  }
}

// Resumes the routines whose promise passes the test, in the order they were started.
template <class Ready>
void Scene::ResumeWhere(Ready ready) {
  // Each routine there at the start resumes at most once; those it starts wait for a later pass.
  const std::size_t n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The handle is copied because the routine may start others, and the growing list may move its
    // entries.
    Routine::Handle h = routines_[i].handle;
    if (!h || !ready(h.promise())) continue;
    Run(h);
    if (h.done()) {
      h.destroy();
      // Only emptied here; erasing would shift the entries still to be visited. The sweep after
      // the loop removes it.
      routines_[i].handle = {};
    }
  }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& r) { return !r.handle; }),
                  routines_.end());
}

void Scene::ResumeRoutines() {
  ResumeWhere([this](const Routine::promise_type& p) {
    const bool later = clock_.frame > p.suspendedFrame;
    // Timed and next-frame waits need a later frame than the one they began in, whereas a result
    // counts as soon as its flag is done. With the slack, a clock at 0.9999995 meets a wait due at
    // 1.0.
    return (p.wait == Routine::Wait::Seconds && later && clock_.now + kClockSlack >= p.due) ||
           (p.wait == Routine::Wait::NextFrame && later) || (p.wait == Routine::Wait::Result && p.result->done);
  });

  // The count is fixed first, so calls that these calls add wait for a later frame.
  const std::size_t m = delayed_.size();
  for (std::size_t i = 0; i < m; ++i) {
    if (!delayed_[i].fn) continue;
    if (clock_.frame <= delayed_[i].frame || clock_.now + kClockSlack < delayed_[i].due) continue;
    // Moved out before the call, since the function may call Invoke and so move the entries while
    // it runs.
    auto fn = std::move(delayed_[i].fn);
    // A moved-from std::function has no specified state; setting it to null marks the entry as
    // used for the sweep.
    delayed_[i].fn = nullptr;
    fn();
  }
  delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(), [](const DelayedCall& d) { return !d.fn; }),
                 delayed_.end());
}

void Scene::EndOfFrame() {
  // Runs ahead of the removals, so a routine waiting here still resumes if its owner was destroyed
  // in this frame.
  ResumeWhere([](const Routine::promise_type& p) { return p.wait == Routine::Wait::EndOfFrame; });

  if (toDestroy_.empty()) return;
  doomed_.swap(toDestroy_);  // OnDisable may remove more: those wait for the next frame
  // All OnDisable calls come before the first removal, so a handler can still reach the other
  // objects that are going.
  for (GameObject* o : doomed_) {
    for (auto& c : o->components_) {
      if (c->enabledInHierarchy_) {
        c->enabledInHierarchy_ = false;
        c->OnDisable();
      }
    }
  }
  for (GameObject* o : doomed_) DestroyNow(*o);
  doomed_.clear();
}

void Scene::DestroyNow(GameObject& o) {
  // A routine must not outlive its owner; destroying it while suspended also runs the destructors
  // of its locals.
  for (auto& r : routines_) {
    if (r.owner == &o && r.handle) {
      r.handle.destroy();
      r.handle = {};
    }
  }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& r) { return !r.handle; }),
                  routines_.end());
  delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(), [&o](const DelayedCall& d) { return d.owner == &o; }),
                 delayed_.end());
  for (auto& c : o.components_) {
    // The working lists hold raw pointers, so each one that may name this component drops it
    // before the object is freed or set aside.
    EraseValue(updaters_, c.get());
    EraseValue(pendingStart_, c.get());
    if (auto* col = dynamic_cast<Collider2D*>(c.get())) {
      EraseValue(colliders_, col);
      engine_->physics.Forget(col);
    }
    if (mainCamera == c.get()) mainCamera = nullptr;
  }
  if (o.parent_ && !o.parent_->destroyed_) {
    EraseValue(o.parent_->children_, &o);
  } else if (!o.parent_) {
    EraseValue(roots_, &o);
  }
  EraseValue(objects_, &o);
  // Children marked with their parent are in the doomed list too and go on their own turn;
  // unhook them so none points at freed memory.
  for (GameObject* child : o.children_) child->parent_ = nullptr;
  auto owned = std::find_if(storage_.begin(), storage_.end(), [&o](const std::unique_ptr<GameObject>& p) { return p.get() == &o; });
  if (owned == storage_.end()) return;
  // A copy of a template without children becomes a spare, unless it gained children of its own.
  if (o.copyOf_ && o.children_.empty()) {
    o.parent_ = nullptr;
    // Moving the pointer out leaves a null in storage_, so the erase below drops an empty slot and
    // does not free the object.
    spares_.emplace_back(o.copyOf_, std::move(*owned));
  }
  storage_.erase(owned);
}

}  // namespace zoki
