// SDL's start and end, for the few subsystems the game uses.
#pragma once

#include <string>

namespace zoki::sdl {

/// Starts SDL with events and, when asked, video and audio; ends it when destroyed. Joystick,
/// game controller and haptic are never started (they cost seconds at start-up on some
/// machines), and the hints that would open them behind our back are set off first. Audio is
/// started on its own so that a machine without sound still gets its window.
class SdlSystem {
 public:
  struct Want {
    bool video = true;
    bool audio = true;
  };
  explicit SdlSystem(Want want);
  ~SdlSystem();
  SdlSystem(const SdlSystem&) = delete;
  SdlSystem& operator=(const SdlSystem&) = delete;

  /// Video and events are up (or were not asked for).
  bool ok() const { return ok_; }
  bool audio() const { return audio_; }
  /// SDL's message when ok() is false.
  const std::string& error() const { return error_; }
  /// SDL's message when audio() is false though it was asked for.
  const std::string& audioError() const { return audioError_; }

 private:
  bool ok_ = false;
  bool audio_ = false;
  unsigned flags_ = 0;
  std::string error_;
  std::string audioError_;
};

/// Sets the hints that keep input devices other than keyboard, mouse and touch closed, and keep
/// touch and mouse events apart (the binding handles each itself). Safe to call more than once.
void SetQuietHints();

}  // namespace zoki::sdl
