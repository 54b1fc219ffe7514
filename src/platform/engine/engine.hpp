// The engine: its own parts (time, input, random, sprites, physics), the program's services
// record, the scene registry, and one frame in this order:
//
//   1. Input: queued platform events become this frame's edges; task replies run (background
//      results come back here);
//      a fresh press reaches the UI button, slider or text field under it.
//   2. Time: the frame time is added to the clock.
//   3. Start of every component that has not started yet (and is active).
//   4. Physics: trigger contacts for pairs that began to overlap, from positions as the last frame left them.
//   5. Update of every active behaviour, in creation order.
//   6. Routines whose wait has elapsed (or whose awaited result has come) resume; due delayed
//      calls run.
//   7. The picture is drawn (window or offscreen), when a drawer is set.
//   8. End of frame: routines waiting for it resume; removed objects go; a requested scene load happens.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/engine/frame_input.hpp"
#include "platform/engine/input.hpp"
#include "platform/engine/physics.hpp"
#include "platform/engine/random.hpp"
#include "platform/engine/scene.hpp"
#include "platform/engine/ui.hpp"
#include "platform/services/services.hpp"

namespace zoki {

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Time time;
  Input input;
  Random random;
  SpriteSet sprites;
  Physics2D physics;

  /// The services record (tasks, saved progress, audio, adverts, addresses, web requests). The
  /// program sets it before loading a scene; what it points at outlives every scene.
  const Services& services() const { return services_; }
  void SetServices(const Services& services) { services_ = services; }

  /// Draws the scene (step 7); unset in plain headless runs.
  std::function<void(Scene&)> draw;
  /// Called at the end of each frame's time step (step 2), with the program clock.
  std::function<void(double programTime)> onClock;
  /// Screen size in pixels, for the camera's conversions.
  float screenWidth = 1280.0f;
  float screenHeight = 720.0f;

  /// Builds a scene's objects and components from the services; false when it cannot (then the
  /// load fails and no scene is active).
  using SceneBuilder = std::function<bool(Scene&, const Services&)>;
  /// The scene registry: a scene is loaded by its name.
  void RegisterScene(std::string name, SceneBuilder builder);
  /// A builder that needs no services (engine tests, small tools).
  template <class Build>
    requires std::is_invocable_r_v<void, Build&, Scene&>
  void RegisterScene(std::string name, Build build) {
    RegisterScene(std::move(name), SceneBuilder([build = std::move(build)](Scene& s, const Services&) mutable {
                    build(s);
                    return true;
                  }));
  }
  bool HasScene(std::string_view name) const { return builders_.find(name) != builders_.end(); }
  /// Builds the named scene now, replacing the active one: the builder creates the objects and
  /// components, then Awake, OnEnable and Start run. False (logged) for an unknown name or a
  /// builder that fails.
  bool LoadSceneNow(std::string_view name);
  /// Requests a load at the end of this frame (a scene never disappears mid-update).
  void LoadScene(std::string name) { pendingLoad_ = std::move(name); }
  Scene* activeScene() const { return scene_.get(); }
  /// Destroys the active scene and everything in it (the program's end: before the services go).
  void UnloadScene() { scene_.reset(); }
  /// Called after every scene load, once its components have started.
  std::function<void(Scene&)> onSceneLoaded;

  /// Runs one frame of `dt` seconds.
  void RunFrame(float dt);

  /// The collider under this frame's press of the primary pointer (null without a press): what
  /// a component that takes presses on colliders rather than on pictures asks for.
  const Collider2D* PressedCollider() const { return pressedCollider_; }

  /// Told of every scene load and frame (a recording); unset by default.
  FrameTap* tap = nullptr;
  /// When set, the next frames take this input in place of the platform's events (a playback
  /// sets it before each frame): the keys and text as recorded, and the press delivered to the
  /// recorded object.
  const FrameInput* playback = nullptr;

 private:
  /// The press, drag and release of this frame; what they reached goes into `seen`.
  void DeliverPointer(Scene& scene, FrameInput& seen);
  void Press(Scene& scene, GameObject* hit, float worldX);
  /// Typed text and backspace to the focused text field; Tab moves the focus to the next field,
  /// Enter submits the focused one.
  void DeliverKeysToFields(Scene& scene);

  Services services_;
  std::map<std::string, SceneBuilder, std::less<>> builders_;
  std::unique_ptr<Scene> scene_;
  std::string pendingLoad_;
  class Slider* dragging_ = nullptr;
  const Collider2D* pressedCollider_ = nullptr;
};

/// Queues a press and release of the primary pointer on the centre of the object (its collider,
/// or else its picture) for the start of the next frame, as a player's tap there; only what is
/// shown there receives it. False when the scene has no camera to aim with.
bool QueueClickOn(Engine& engine, const GameObject& object);

}  // namespace zoki
