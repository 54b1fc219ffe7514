// The page's input through emscripten's html5.h: keys on the window, mouse and touch on the
// canvas, and the canvas's size, turned into the engine's input queue and screen size.
//
// A touch is a press at once: it goes to the engine in the next frame, as a click does, with no
// wait for a double tap; the page cancels the browser's own handling (scrolling, zooming, the
// mouse events a touch would imitate). Several fingers at once: the engine has one pointer, so
// the finger that touched last holds it; one that touches while another is down lets the other
// go first. Each frame takes at most one new press, so two fingers landing in the same frame
// become two presses in two frames instead of one lost tap.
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

  /// Hands this frame's pointer events to the engine; call just before the frame runs.
  void BeforeFrame();
  /// Sizes the canvas's drawing buffer to its size on the page times the device pixel ratio,
  /// and gives the engine that size.
  void UpdateSize();
  /// Drawing pixels per CSS pixel (the device pixel ratio).
  double scale() const { return scale_; }

  // Event entry points (public for the html5.h callbacks).
  enum class Kind { Down, Up, Move };
  static constexpr long kMouse = -2;
  void Pointer(Kind kind, long id, double cssX, double cssY);
  bool KeyEvent(bool down, const char* key, bool repeat);

 private:
  struct Event {
    Kind kind;
    long id;
    Vec2 at;
  };
  Engine& engine_;
  std::string canvas_;
  std::deque<Event> pending_;
  long holder_ = -1;  // the finger (or the mouse) that holds the engine's pointer, or -1
  Vec2 last_{};
  double scale_ = 1.0;  // drawing pixels per CSS pixel
};

}  // namespace zoki::browser
