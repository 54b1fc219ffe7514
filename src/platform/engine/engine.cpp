/*
 * Runs one scene at a time: builds it from a registered builder, feeds it input and advances it
 * frame by frame. RunFrame sets the order, with input first, then the clock, start-up, physics,
 * updates and routines, then drawing, and a pending scene change last. Pointer input goes from a
 * hit test, or from a recorded frame, through Press to a field, slider or button. The dragged
 * slider is remembered between frames and the pressed collider until the next delivery; both point
 * into the current scene, so loading another clears them first.
 */
#include "platform/engine/engine.hpp"

#include <algorithm>

#include "platform/log.hpp"
#include "platform/tasks.hpp"

namespace zoki {

Engine::Engine() = default;

// The scene was built with a reference to this engine, so it is destroyed while the engine's other
// members still exist.
Engine::~Engine() { scene_.reset(); }

void Engine::RegisterScene(std::string name, SceneBuilder builder) { builders_[std::move(name)] = std::move(builder); }

// An unknown name leaves the current scene running. A failed build doesn't: the old scene is gone
// by then, and the engine is left with none.
bool Engine::LoadSceneNow(std::string_view name) {
  auto it = builders_.find(name);
  if (it == builders_.end()) {
    LogError("no scene named " + QuoteForLog(name));
    return false;
  }
  dragging_ = nullptr;
  pressedCollider_ = nullptr;
  scene_.reset();  // the old scene and everything in it goes first
  physics.Clear();
  if (tap) tap->SceneLoading(it->first);
  // The scene's clock starts over, while programTime is left alone and keeps counting across
  // scenes.
  time.time = 0.0;
  time.frameCount = 0;
  time.deltaTime = 0.0f;
  scene_ = std::make_unique<Scene>(*this, it->first);
  if (!it->second(*scene_, services_)) {
    LogError("the scene " + QuoteForLog(name) + " could not be built");
    scene_.reset();
    physics.Clear();
    return false;
  }
  scene_->FinishBuilding();
  if (onSceneLoaded) onSceneLoaded(*scene_);
  return true;
}

namespace {

// The topmost shown object whose picture, label or slider track lies under the point.
GameObject* HitTest(const Scene& scene, float x, float y) {
  // Each later match replaces the earlier one, because objects later in hierarchy order are drawn
  // on top. A label counts only when its own object has a Button.
  GameObject* hit = nullptr;
  scene.ForEachInHierarchyOrder([&](GameObject& o) {
    if (!o.activeInHierarchy()) return;
    if (auto* img = o.GetComponent<Image>(); img && img->raycastTarget && img->WorldRect().Contains(x, y)) hit = &o;
    if (auto* txt = o.GetComponent<Text>(); txt && txt->raycastTarget && o.GetComponent<Button>() &&
                                           txt->WorldRect().Contains(x, y)) {
      hit = &o;
    }
    if (auto* s = o.GetComponent<Slider>(); s && s->WorldRect().Contains(x, y)) hit = &o;
  });
  return hit;
}

// Searches the object itself and then its ancestors, so a press on a button's child picture still
// finds the button. Disabled components are passed over.
template <class T>
T* FindUp(GameObject* o) {
  for (; o != nullptr; o = o->parent()) {
    if (auto* c = o->GetComponent<T>(); c && c->enabled) return c;
  }
  return nullptr;
}

void DragTo(Slider& s, float worldX) {
  const Rect r = s.WorldRect();
  if (r.w <= 0.0f) return;
  // For a track 4 wide centred on 0, a press at x = 1 gives (1 + 2) / 4 = 0.75, which on a range
  // of 0..10 sets 7.5. Beyond the ends it stays at the limit.
  const float t = std::clamp((worldX - (r.cx - r.w * 0.5f)) / r.w, 0.0f, 1.0f);
  s.SetValue(s.minValue + t * (s.maxValue - s.minValue));
}

}  // namespace

void Engine::Press(Scene& scene, GameObject* hit, float worldX) {
  dragging_ = nullptr;
  InputField* focus = hit ? FindUp<InputField>(hit) : nullptr;
  // Every field is visited so that at most one keeps the focus; a press on empty space leaves none
  // focused.
  for (GameObject* o : scene.objects()) {
    if (auto* f = o->GetComponent<InputField>()) f->focused = (f == focus);
  }
  if (hit) {
    // A slider anywhere up the chain is preferred to a button, even when the button is nearer to
    // the hit object.
    if (auto* slider = FindUp<Slider>(hit)) {
      dragging_ = slider;
      DragTo(*slider, worldX);
    } else if (auto* button = FindUp<Button>(hit)) {
      button->Click();
    }
  }
}

void Engine::DeliverPointer(Scene& scene, FrameInput& seen) {
  pressedCollider_ = nullptr;
  if (playback) {
    // A recorded frame: the press goes to the object it reached then, the drag to its place.
    if (playback->pressed) {
      const GameObject* touched = Resolve(scene, playback->touched);
      pressedCollider_ = touched ? touched->GetComponent<Collider2D>() : nullptr;
      Press(scene, Resolve(scene, playback->press), playback->pressX);
    }
    if (playback->dragged && dragging_) DragTo(*dragging_, playback->dragX);
    if (playback->released) dragging_ = nullptr;
    // The recorded values are passed on to the tap unchanged, so a playback can itself be observed
    // like a live frame.
    seen.pressed = playback->pressed;
    seen.press = playback->press;
    seen.pressX = playback->pressX;
    seen.touched = playback->touched;
    seen.dragged = playback->dragged;
    seen.dragX = playback->dragX;
    seen.released = playback->released;
    return;
  }
  if (!scene.mainCamera) return;
  const Vec2 world = scene.mainCamera->ScreenToWorld(input.PointerPosition(), screenWidth, screenHeight);
  if (input.PointerDown()) {
    GameObject* hit = HitTest(scene, world.x, world.y);
    pressedCollider_ = scene.OverlapPoint(world.x, world.y);
    // References are taken before Press, whose click handlers may change the scene they are
    // resolved against.
    if (tap) {
      seen.pressed = true;
      seen.pressX = world.x;
      if (hit) seen.press = RefOf(scene, *hit);
      if (pressedCollider_) seen.touched = RefOf(scene, pressedCollider_->gameObject());
    }
    // Press already moves a slider to the pointer, so a drag is reported only from the following
    // frames on.
    Press(scene, hit, world.x);
  } else if (dragging_ && input.PointerHeld()) {
    DragTo(*dragging_, world.x);
    seen.dragged = true;
    seen.dragX = world.x;
  }
  if (input.PointerUp() && dragging_) {
    dragging_ = nullptr;
    seen.released = true;
  }
}

// Sends the frame's keys to the first focused field that is enabled and active; a focused but
// hidden field gets nothing. Backspace is applied before typed text, and Tab before Enter, so
// Enter in the same frame submits the field Tab moved to.
void Engine::DeliverKeysToFields(Scene& scene) {
  InputField* focus = nullptr;
  std::vector<InputField*> shown;
  for (GameObject* o : scene.objects()) {
    auto* f = o->GetComponent<InputField>();
    if (!f || !f->enabled || !o->activeInHierarchy()) continue;
    shown.push_back(f);
    if (f->focused && !focus) focus = f;
  }
  if (!focus) return;
  if (input.GetKeyDown(Key::Backspace)) focus->Backspace();
  if (!input.TypedText().empty()) focus->Type(input.TypedText());
  if (input.GetKeyDown(Key::Tab)) {
    // On to the next shown field, in creation order, round to the first.
    const auto at = std::find(shown.begin(), shown.end(), focus);
    InputField* next = (at + 1 == shown.end()) ? shown.front() : *(at + 1);
    // Cleared before the next is set: with a single field both are the same one, and the other
    // order would leave it unfocused.
    focus->focused = false;
    next->focused = true;
    focus = next;
  }
  if (input.GetKeyDown(Key::Enter)) focus->Submit();
}

// Queues a press and a release at the object's collider centre, else its picture's centre, else
// its position. They go through the usual hit test, so whatever lies on top there receives the
// click.
bool QueueClickOn(Engine& engine, const GameObject& object) {
  Scene* scene = engine.activeScene();
  if (!scene || !scene->mainCamera) return false;
  Vec2 world{object.position().x, object.position().y};
  if (auto* col = object.GetComponent<Collider2D>()) {
    const Rect r = col->WorldRect();
    world = {r.cx, r.cy};
  } else if (auto* img = object.GetComponent<Image>()) {
    const Rect r = img->WorldRect();
    world = {r.cx, r.cy};
  }
  const Vec2 screen = scene->mainCamera->WorldToScreen(world, engine.screenWidth, engine.screenHeight);
  engine.input.QueuePointer(screen, true);
  engine.input.QueuePointer(screen, false);
  return true;
}

void Engine::RunFrame(float dt) {
  Scene* scene = scene_.get();
  if (!scene) return;

  // 1. Input, and replies of finished background work.
  if (tap) tap->FrameBegun(dt);
  input.BeginFrame();
  if (playback) input.ApplyRecorded(playback->keysDown, playback->typed);
  // Replies run before the pointer is delivered, so input meets the state they leave behind.
  if (services_.tasks) services_.tasks->RunReplies();
  // The replies may have loaded another scene (never in play; a test's reply might).
  scene = scene_.get();
  if (!scene) return;
  FrameInput seen;
  DeliverPointer(*scene, seen);
  if (!input.TypedText().empty() || input.GetKeyDown(Key::Backspace) || input.GetKeyDown(Key::Tab) ||
      input.GetKeyDown(Key::Enter)) {
    DeliverKeysToFields(*scene);
  }
  if (tap) {
    for (std::size_t k = 0; k < static_cast<std::size_t>(Key::Count); ++k) {
      // One bit per key, at the position of its enum value: the key with value 3 sets 8.
      if (input.GetKeyDown(static_cast<Key>(k))) seen.keysDown |= 1u << k;
    }
    seen.typed = input.TypedText();
    tap->FrameInputDelivered(seen);
  }

  // 2. Time.
  time.deltaTime = dt;
  time.time += static_cast<double>(dt);
  time.programTime += static_cast<double>(dt);
  ++time.frameCount;
  // The scene's clock moves before anything starts or updates, so all of this frame's steps see
  // the same time.
  scene->AdvanceClock(time.time);
  if (onClock) onClock(time.programTime);

  // 3..6.
  scene->StartPending();
  scene->StepPhysics();
  scene->UpdateAll();
  scene->ResumeRoutines();

  // 7.
  if (draw) draw(*scene);

  // 8.
  scene->EndOfFrame();
  if (tap) tap->FrameEnded();
  if (!pendingLoad_.empty()) {
    // The switch waits until the frame is over, so no running step loses its scene. The name is
    // taken out first, so one set during the load survives for the next frame.
    const std::string name = std::exchange(pendingLoad_, {});
    LoadSceneNow(name);
  }
}

}  // namespace zoki
