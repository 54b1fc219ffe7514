// Input of one frame: key and pointer edges, the held state and the pointer position.
// The platform queues events as they arrive; the frame loop applies them at the start of a frame,
// so every component sees the same edges during that frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/math.hpp"

namespace zoki {

enum class Key { Up, Down, Left, Right, Space, Enter, Escape, Backspace, Tab, F11, Count };

class Input {
 public:
  /// Pressed down during this frame (the edge, not the held state).
  bool GetKeyDown(Key k) const { return down_[Index(k)]; }
  bool GetKey(Key k) const { return held_[Index(k)]; }
  /// The primary pointer (mouse button or first finger) went down during this frame.
  bool PointerDown() const { return pointerDown_; }
  bool PointerUp() const { return pointerUp_; }
  bool PointerHeld() const { return pointerHeld_; }
  /// Screen pixels, origin at the top left.
  Vec2 PointerPosition() const { return pointer_; }
  /// Text typed during this frame (UTF-8).
  const std::string& TypedText() const { return typed_; }

  // Platform side.
  void QueueKey(Key k, bool down) { queue_.push_back({Event::KeyEvent, k, down, {}, {}}); }
  void QueuePointer(Vec2 screen, bool down) { queue_.push_back({Event::PointerButton, Key::Count, down, screen, {}}); }
  void QueuePointerMove(Vec2 screen) { queue_.push_back({Event::PointerMove, Key::Count, false, screen, {}}); }
  void QueueText(std::string utf8) { queue_.push_back({Event::TextEvent, Key::Count, false, {}, std::move(utf8)}); }
  /// Clears last frame's edges and applies the queued events.
  void BeginFrame();
  /// A recorded frame's keys and text in place of the platform's: the edges are these alone,
  /// nothing is held, and the pointer's edges are the engine's to hand over (it delivers the
  /// recorded press to its object itself).
  void ApplyRecorded(std::uint32_t keysDown, const std::string& typed);

 private:
  struct Event {
    enum Kind { KeyEvent, PointerButton, PointerMove, TextEvent } kind;
    Key key;
    bool down;
    Vec2 pos;
    std::string text;
  };
  static std::size_t Index(Key k) { return static_cast<std::size_t>(k); }

  std::array<bool, static_cast<std::size_t>(Key::Count)> down_{};
  std::array<bool, static_cast<std::size_t>(Key::Count)> held_{};
  bool pointerDown_ = false;
  bool pointerUp_ = false;
  bool pointerHeld_ = false;
  Vec2 pointer_{};
  std::string typed_;
  std::vector<Event> queue_;
};

/// Frame time and the scene clock. Nothing below the program's frame loop reads a system clock
/// for game time: the loop passes each frame's time in.
struct Time {
  float deltaTime = 0.0f;         // seconds, this frame
  double time = 0.0;              // seconds since the scene loaded, at the end of this frame's time step
  std::uint64_t frameCount = 0;   // frames run since the scene loaded
  double programTime = 0.0;       // seconds since the program's first frame (the sound clock)
};

}  // namespace zoki
