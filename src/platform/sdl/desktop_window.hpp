// The desktop window: an SDL window with its renderer, the event pump that turns SDL events
// into the engine's input queue, and the performance counter the frame loop measures time with.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/engine.hpp"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace zoki::sdl {

class DesktopWindow {
 public:
  struct Config {
    std::string title = "zoki";
    int width = 1280;
    int height = 720;
  };
  /// Opens a resizable window and its renderer: accelerated with vsync where there is one, else
  /// SDL's software renderer. Null, with `error` set, when that fails. SDL video must be up.
  static std::unique_ptr<DesktopWindow> Open(const Config& config, std::string& error);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  /// Sets the engine's screen size to the drawing size in pixels (HiDPI aware).
  void ApplySize(Engine& engine) const;
  /// Moves pending events into the engine's input queue: arrow and the few other keys, the left
  /// mouse button and the first finger as the primary pointer (in drawing pixels), typed text;
  /// a resize updates the engine's screen size; F11 toggles full screen. False once the window
  /// has been closed (or the program asked to quit).
  bool Pump(Engine& engine);
  /// One event; Pump calls it for each. Public for tests that feed events.
  void Handle(const SDL_Event& event, Engine& engine);
  void ToggleFullscreen();

  /// Shows the drawn picture (with vsync, the renderer may wait for the display; nothing else
  /// waits here: the loop above paces itself).
  void Present();

  SDL_Renderer* renderer() const { return renderer_; }
  SDL_Window* window() const { return window_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool vsync() const { return vsync_; }
  /// The display's refresh period in seconds (1/60 when it does not say).
  double refreshSeconds() const { return refreshSeconds_; }
  const std::string& rendererName() const { return rendererName_; }
  bool quitRequested() const { return quit_; }


  static std::uint64_t Counter();
  static double CounterSeconds(std::uint64_t from, std::uint64_t to);

 private:
  DesktopWindow() = default;
  void UpdateSize();
  Vec2 MouseToPixels(int x, int y) const;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::string rendererName_;
  bool vsync_ = false;
  double refreshSeconds_ = 1.0 / 60.0;
  int width_ = 0;
  int height_ = 0;
  bool quit_ = false;
  bool fullscreen_ = false;
  std::int64_t finger_ = -1;  // the primary finger, or -1
};

}  // namespace zoki::sdl
