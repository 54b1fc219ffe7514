// The page's input through emscripten's html5.h: keys on the window, mouse and touch on the
// canvas, and the canvas's size, turned into the engine's input queue and screen size.
//
// A touch is a press at once: it goes to the engine in the next frame, as a click does, with no
// wait for a double tap; the page cancels the browser's own handling (scrolling, zooming, the
// mouse events a touch would imitate). Several fingers at once: the engine has one pointer, so
// the finger that touched last holds it; one that touches while another is down lets the other
// go first. Each frame takes at most one new press, so two fingers landing in the same frame
// become two presses in two frames instead of one lost tap.
//
// Keys and typed text wait in the same queue, in the order they came: a frame takes a key's
// press once (the game sees presses as one edge a frame), so a second press of the same key, or
// a delete after text typed in the same frame (the game deletes before it types), waits for the
// next frame. Two quick deletes on a phone's keyboard delete two characters.
#pragma once

#include <deque>
#include <string>

#include "platform/engine/engine.hpp"

namespace zoki::browser {

class PageInput {
 public:
  /// Listens on the window and on the canvas named by `canvasSelector` ("#id").
  PageInput(Engine& engine, std::string canvasSelector);
  ~PageInput();
  PageInput(const PageInput&) = delete;
  PageInput& operator=(const PageInput&) = delete;

  /// Hands this frame's pointer, key and text events to the engine; call just before the frame
  /// runs.
  void BeforeFrame();
  /// Sizes the canvas's drawing buffer to its size on the page times the device pixel ratio,
  /// and gives the engine that size.
  void UpdateSize();
  /// Drawing pixels per CSS pixel (the device pixel ratio).
  double scale() const { return scale_; }

  // Event entry points (public for the html5.h callbacks).
  enum class Kind { Down, Up, Move, KeyDown, KeyUp, Text };
  static constexpr long kMouse = -2;
  void Pointer(Kind kind, long id, double cssX, double cssY);
  bool KeyEvent(bool down, const char* key, bool repeat);
  /// Text typed into the page's text entry (UTF-8), and its delete key.
  void Typed(std::string utf8);
  void Backspace();

 private:
  struct Event {
    Kind kind;
    long id = 0;  // the finger or the mouse; the key for a key's events
    Vec2 at{};
    std::string text{};
  };
  void QueueKey(Key k, bool down);
  Engine& engine_;
  std::string canvas_;
  std::deque<Event> pending_;
  long holder_ = -1;  // the finger (or the mouse) that holds the engine's pointer, or -1
  Vec2 last_{};
  double scale_ = 1.0;  // drawing pixels per CSS pixel
};

}  // namespace zoki::browser
