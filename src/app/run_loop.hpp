// The frame, driven from outside. Whoever owns the frame calls Frame once per frame and gets
// control back at once: the desktop's loop (window.cpp), and in a browser the page's animation
// callback. Nothing here waits or sleeps: pacing is the caller's (vsync, or the desktop loop's
// wait), and the browser paces by itself.
//
//   RunLoop loop(runtime, host, [&] { return !renderer.Preparing(); });
//   while (loop.Frame(SecondsNow())) { /* wait out the refresh period */ }
//
// Until `ready` says so (what the first frame shows has been prepared by background tasks), a
// call only lets the tasks' replies in and leaves the game's clock where it is; the first frame
// then starts from there. The headless driver runs Runtime::Frame, the same frame, with the
// script's own frame times.
#pragma once

#include <functional>

#include "app/runtime.hpp"

namespace zoki {

class RunLoop {
 public:
  /// What the loop stands on: the window, the page's canvas.
  class Host {
   public:
    virtual ~Host() = default;
    /// Moves the platform's events into the engine's input; false once the player has closed it.
    virtual bool Pump(Engine& engine) = 0;
    /// Shows the frame just drawn.
    virtual void Present() = 0;
  };

  /// One stalled frame (a debugger, a dragged window) counts as one long frame, not a burst.
  static constexpr double kMaxFrameSeconds = 0.25;
  /// Frame times go to the game on a grid of 1/kTimeGrid s and, while the host keeps its pace
  /// within kSteadySlack, as the same time frame after frame; the difference is carried to the
  /// next frame, so the game's clock never strays further than that from the host's. A run's
  /// replay, which keeps every frame time, stays small that way.
  static constexpr double kTimeGrid = 65536.0;
  static constexpr double kSteadySlack = 0.002;

  RunLoop(Runtime& runtime, Host& host, std::function<bool()> ready = {});

  /// One turn at `nowSeconds` on the host's clock (any origin, never going back): pumps the
  /// events, runs the game by the time since the last frame (at most kMaxFrameSeconds) and
  /// presents. False once the host has been closed.
  bool Frame(double nowSeconds);

  /// Frames run so far.
  long frames() const { return frames_; }

 private:
  Runtime& runtime_;
  Host& host_;
  std::function<bool()> ready_;
  bool started_ = false;
  double last_ = 0.0;
  double carry_ = 0.0;   // the host's time not yet given to the game (or given ahead of it)
  double pace_ = 0.0;    // the host's time between turns, smoothed
  double steady_ = 0.0;  // the frame time given while the host keeps its pace
  long frames_ = 0;
};

}  // namespace zoki
