#include "platform/sdl/sdl_system.hpp"

#include <SDL.h>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#if defined(__linux__)
extern "C" {
static void ZokiQuietAlsa(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                          const char* /*fmt*/, ...) {}
}
#endif

namespace zoki::sdl {

namespace {

// Where there is no sound server SDL opens ALSA itself, and on a machine without a sound card
// ALSA prints a dozen lines of its own to standard error. Our single log line says it; ALSA's
// own reports go nowhere. The library stays loaded: SDL then uses the same instance.
void QuietAlsa() {
#if defined(__linux__)
  void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!lib) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(&ZokiQuietAlsa);
#endif
}

}  // namespace

void SetQuietHints() {
  SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
  SDL_SetHint(SDL_HINT_JOYSTICK_RAWINPUT, "0");
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  SDL_SetHint(SDL_HINT_ACCELEROMETER_AS_JOYSTICK, "0");
  // A finger is handled as a finger and the mouse as the mouse: no synthesized doubles.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // The game runs on while the window is in the background; no screensaver during a run.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
}

SdlSystem::SdlSystem(Want want) {
  SetQuietHints();
  flags_ = SDL_INIT_EVENTS | (want.video ? SDL_INIT_VIDEO : 0u);
  if (SDL_InitSubSystem(flags_) != 0) {
    error_ = SDL_GetError();
    flags_ = 0;
    return;
  }
  ok_ = true;
  if (want.audio) {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      audio_ = true;
      flags_ |= SDL_INIT_AUDIO;
    } else {
      audioError_ = SDL_GetError();
    }
  }
}

SdlSystem::~SdlSystem() {
  if (flags_ != 0) SDL_QuitSubSystem(flags_);
  SDL_Quit();
}

}  // namespace zoki::sdl
