/*
 * Opens an SDL window with a renderer and feeds its events into the engine's input queue. Pump
 * drains SDL's queue through Handle, which also keeps the drawing size, the quit flag and the
 * primary finger up to date. That size, normally the renderer's output size, sets the engine's
 * screen size and scales mouse and touch positions, so pointer and screen share one unit.
 */
#include "platform/sdl/desktop_window.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/log.hpp"

namespace zoki::sdl {

namespace {

bool MapKey(SDL_Keycode sym, Key& key) {
  switch (sym) {
    case SDLK_UP: key = Key::Up; return true;
    case SDLK_DOWN: key = Key::Down; return true;
    case SDLK_LEFT: key = Key::Left; return true;
    case SDLK_RIGHT: key = Key::Right; return true;
    case SDLK_SPACE: key = Key::Space; return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: key = Key::Enter; return true;
    case SDLK_ESCAPE: key = Key::Escape; return true;
    case SDLK_BACKSPACE: key = Key::Backspace; return true;
    case SDLK_TAB: key = Key::Tab; return true;
    default: return false;
  }
}

// Whether to skip the accelerated renderer. Without a GPU device node, OpenGL would be Mesa's
// software rasterizer: slower to start, and tens of megabytes more than SDL's own software
// renderer, which draws this game's flat pictures just as fast. ZOKI_RENDERER=software or
// accelerated decides instead, and so does SDL_RENDER_DRIVER (SDL's own choice).
bool PreferSoftware() {
  // An empty variable counts as unset. Any value other than software asks for the accelerated
  // renderer, and ZOKI_RENDERER wins when both are set.
  if (const char* env = std::getenv("ZOKI_RENDERER"); env && *env) return std::strcmp(env, "software") == 0;
  if (const char* env = std::getenv("SDL_RENDER_DRIVER"); env && *env) return std::strcmp(env, "software") == 0;
#if defined(__linux__)
  std::error_code ec;
  for (const char* node : {"/dev/dri", "/dev/nvidia0"}) {
    if (std::filesystem::exists(node, ec)) return false;
  }
  return true;
#else
  return false;
#endif
}

}  // namespace

std::uint64_t DesktopWindow::Counter() { return SDL_GetPerformanceCounter(); }

double DesktopWindow::CounterSeconds(std::uint64_t from, std::uint64_t to) {
  // Needs from to be no later than to: the difference is unsigned and would wrap. At 10,000,000
  // counts a second, 2,500,000 counts give 0.25.
  return static_cast<double>(to - from) / static_cast<double>(SDL_GetPerformanceFrequency());
}

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const Config& config, std::string& error) {
  // Owned from the start, so a failing return below destroys whatever was already made.
  std::unique_ptr<DesktopWindow> self(new DesktopWindow());
  self->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                                   config.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!self->window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  if (!PreferSoftware()) {
    self->renderer_ = SDL_CreateRenderer(self->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  }
  // There is no renderer here both when acceleration was skipped and when creating it failed, so
  // one fallback serves both.
  if (!self->renderer_) {
    // Straight to the window's own framebuffer (shared memory on X11), not through a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    self->renderer_ = SDL_CreateRenderer(self->window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!self->renderer_) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(self->renderer_, &info) == 0) {
    self->rendererName_ = info.name ? info.name : "";
    self->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  }
  SDL_DisplayMode mode{};
  // A rate below 30, including the 0 SDL gives for an unknown one, keeps the default of 1/60; 144
  // Hz gives about 0.0069.
  if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(self->window_), &mode) == 0 && mode.refresh_rate >= 30) {
    self->refreshSeconds_ = 1.0 / mode.refresh_rate;
  }
  self->UpdateSize();
  return self;
}

DesktopWindow::~DesktopWindow() {
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

void DesktopWindow::UpdateSize() {
  int w = 0;
  int h = 0;
  // Falls back to the window's size in points when the renderer gives no usable size; the floor of
  // 1 below rules out a zero size.
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
  width_ = std::max(1, w);
  height_ = std::max(1, h);
}

void DesktopWindow::ApplySize(Engine& engine) const {
  engine.screenWidth = static_cast<float>(width_);
  engine.screenHeight = static_cast<float>(height_);
}

Vec2 DesktopWindow::MouseToPixels(int x, int y) const {
  // Mouse positions come in window points; on a HiDPI screen the drawing has more pixels.
  int ww = 0;
  int wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  // A window 1280 points wide with a drawing 2560 pixels wide gives a factor of 2, so x = 100
  // becomes 200.
  const float sx = ww > 0 ? static_cast<float>(width_) / static_cast<float>(ww) : 1.0f;
  const float sy = wh > 0 ? static_cast<float>(height_) / static_cast<float>(wh) : 1.0f;
  return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

void DesktopWindow::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  // The flag is switched beforehand because the call takes the new mode from it; if SDL refuses,
  // it is switched back to match the window.
  if (SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    LogWarning(std::string("cannot switch full screen: ") + SDL_GetError());
    fullscreen_ = !fullscreen_;
  }
}

void DesktopWindow::Handle(const SDL_Event& e, Engine& engine) {
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
        UpdateSize();
        ApplySize(engine);
      } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        quit_ = true;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = e.type == SDL_KEYDOWN;
      if (e.key.keysym.sym == SDLK_F11) {
        // Without the repeat check a held F11 would flip the mode over and over.
        if (down && e.key.repeat == 0) ToggleFullscreen();
        break;
      }
      Key key = Key::Count;
      // Held keys repeat only for text editing; a move is one press.
      if (MapKey(e.key.keysym.sym, key) && (e.key.repeat == 0 || key == Key::Backspace)) {
        // A repeated Backspace comes without a release in between, so one is queued first and each
        // repeat counts as a new press.
        if (down && e.key.repeat != 0) engine.input.QueueKey(key, false);
        engine.input.QueueKey(key, down);
      }
      break;
    }
    case SDL_TEXTINPUT:
      engine.input.QueueText(e.text.text);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // SDL can also report touches as mouse events; skipping those keeps a tap from being queued
      // twice.
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
        engine.input.QueuePointer(MouseToPixels(e.button.x, e.button.y), e.type == SDL_MOUSEBUTTONDOWN);
      }
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) engine.input.QueuePointerMove(MouseToPixels(e.motion.x, e.motion.y));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Touch positions are fractions of the window.
      const Vec2 at{e.tfinger.x * static_cast<float>(width_), e.tfinger.y * static_cast<float>(height_)};
      // Only a finger that lands while none is tracked becomes the pointer. A second one is
      // ignored, even after the first lifts, until it touches down anew.
      if (e.type == SDL_FINGERDOWN && finger_ < 0) {
        finger_ = e.tfinger.fingerId;
        engine.input.QueuePointer(at, true);
      } else if (e.tfinger.fingerId == finger_) {
        if (e.type == SDL_FINGERMOTION) {
          engine.input.QueuePointerMove(at);
        } else if (e.type == SDL_FINGERUP) {
          engine.input.QueuePointer(at, false);
          finger_ = -1;
        }
      }
      break;
    }
    default:
      break;
  }
}

bool DesktopWindow::Pump(Engine& engine) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) Handle(e, engine);
  // The queue is drained even after a quit event, and the flag is not reset, so later calls return
  // false too.
  return !quit_;
}

void DesktopWindow::Present() { SDL_RenderPresent(renderer_); }

}  // namespace zoki::sdl
