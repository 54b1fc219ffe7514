#include "platform/engine/engine.hpp"

#include <algorithm>

#include "platform/log.hpp"
#include "platform/tasks.hpp"

namespace zoki {

Engine::Engine() = default;

Engine::~Engine() { scene_.reset(); }

void Engine::RegisterScene(std::string name, SceneBuilder builder) { builders_[std::move(name)] = std::move(builder); }

bool Engine::LoadSceneNow(std::string_view name) {
  auto it = builders_.find(name);
  if (it == builders_.end()) {
    LogError("no scene named \"" + std::string(name) + "\"");
    return false;
  }
  dragging_ = nullptr;
  scene_.reset();  // the old scene and everything in it goes first
  physics.Clear();
  time.time = 0.0;
  time.frameCount = 0;
  time.deltaTime = 0.0f;
  scene_ = std::make_unique<Scene>(*this, it->first);
  if (!it->second(*scene_, services_)) {
    LogError("the scene \"" + std::string(name) + "\" could not be built");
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
  const float t = std::clamp((worldX - (r.cx - r.w * 0.5f)) / r.w, 0.0f, 1.0f);
  s.SetValue(s.minValue + t * (s.maxValue - s.minValue));
}

}  // namespace

void Engine::DeliverPointer(Scene& scene) {
  if (!scene.mainCamera) return;
  const Vec2 world = scene.mainCamera->ScreenToWorld(input.PointerPosition(), screenWidth, screenHeight);
  if (input.PointerDown()) {
    dragging_ = nullptr;
    GameObject* hit = HitTest(scene, world.x, world.y);
    InputField* focus = hit ? FindUp<InputField>(hit) : nullptr;
    for (GameObject* o : scene.objects()) {
      if (auto* f = o->GetComponent<InputField>()) f->focused = (f == focus);
    }
    if (hit) {
      if (auto* slider = FindUp<Slider>(hit)) {
        dragging_ = slider;
        DragTo(*slider, world.x);
      } else if (auto* button = FindUp<Button>(hit)) {
        button->Click();
      }
    }
  } else if (dragging_ && input.PointerHeld()) {
    DragTo(*dragging_, world.x);
  }
  if (input.PointerUp()) dragging_ = nullptr;
}

void Engine::RunFrame(float dt) {
  Scene* scene = scene_.get();
  if (!scene) return;

  // 1. Input, and replies of finished background work.
  input.BeginFrame();
  if (services_.tasks) services_.tasks->RunReplies();
  DeliverPointer(*scene);
  if (!input.TypedText().empty() || input.GetKeyDown(Key::Backspace)) {
    for (GameObject* o : scene->objects()) {
      auto* f = o->GetComponent<InputField>();
      if (!f || !f->focused || !o->activeInHierarchy()) continue;
      if (input.GetKeyDown(Key::Backspace)) f->Backspace();
      if (!input.TypedText().empty()) f->Type(input.TypedText());
    }
  }

  // 2. Time.
  time.deltaTime = dt;
  time.time += static_cast<double>(dt);
  time.programTime += static_cast<double>(dt);
  ++time.frameCount;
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
  if (!pendingLoad_.empty()) {
    const std::string name = std::exchange(pendingLoad_, {});
    LoadSceneNow(name);
  }
}

}  // namespace zoki
