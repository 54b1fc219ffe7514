// What one frame's input did, as the game saw it: the keys that went down, the text typed, and
// the object a press reached (by its place in the hierarchy, not by screen position), and where
// a held slider was dragged to. A recording keeps these; a playback hands them back to the
// engine in place of the platform's events, so a run plays the same whatever the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zoki {

class GameObject;
class Scene;

/// An object by its path of names from the root ("Canvas/StartGroup/StartButton") and, where
/// several live objects share that path, which of them in hierarchy order (0 the first).
struct ObjectRef {
  std::string path;
  std::uint32_t ordinal = 0;
  bool operator==(const ObjectRef&) const = default;
};

struct FrameInput {
  /// One bit per Key (bit k for Key value k) that went down in this frame.
  std::uint32_t keysDown = 0;
  /// Text typed in this frame (UTF-8).
  std::string typed;
  /// The primary pointer went down; `press` is the object it reached (an empty path: none) and
  /// `pressX` the world x it went down at (a slider takes its value from it).
  bool pressed = false;
  ObjectRef press;
  float pressX = 0.0f;
  /// The object whose collider lay under the press (an empty path: none).
  ObjectRef touched;
  /// A slider taken by an earlier press was dragged to world x `dragX`.
  bool dragged = false;
  float dragX = 0.0f;
  /// The pointer came up while a slider was held.
  bool released = false;

  bool Empty() const { return keysDown == 0 && typed.empty() && !pressed && !dragged && !released; }
  bool operator==(const FrameInput&) const = default;
};

/// Told of every scene load and frame, for a recording.
class FrameTap {
 public:
  virtual ~FrameTap() = default;
  /// A scene is about to be built (the old one is gone, the builder has not run).
  virtual void SceneLoading(std::string_view name) = 0;
  /// A frame of `dt` seconds begins (before its input and task replies).
  virtual void FrameBegun(float dt) = 0;
  /// The frame's input has been delivered.
  virtual void FrameInputDelivered(const FrameInput& input) = 0;
  /// The frame has ended (after its end-of-frame step, before a requested scene load).
  virtual void FrameEnded() = 0;
};

/// The reference of a live object in its scene.
ObjectRef RefOf(const Scene& scene, const GameObject& object);
/// The live object a reference names, or null.
GameObject* Resolve(const Scene& scene, const ObjectRef& ref);

}  // namespace zoki
