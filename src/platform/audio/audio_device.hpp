// Output devices: where the mixer's stream goes. They sit side by side in this folder:
// NullDevice (discards), WavFileDevice (offline, into a file), and the real-time SDL device,
// whose audio callback calls Mixer::Render itself.
//
// The frame loop calls RenderUntil at the end of every frame with the game clock. Offline
// devices render the stream up to that time there and then; a real-time device ignores it (its
// callback pulls the stream at the hardware's pace).
#pragma once

#include <cstdint>

namespace zoki::audio {

class Mixer;

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  /// Renders the mixer up to output frame floor(clockSeconds * rate), if it is not there yet.
  virtual void RenderUntil(double clockSeconds) = 0;
  /// Finishes the output (a file's header, say). Rendering after it still advances the mixer.
  virtual void Close() {}
};

/// How many frames the mixer lacks to reach floor(clockSeconds * rate); 0 when it is there
/// already or the clock is not a usable number.
std::int64_t FramesUntil(const Mixer& mixer, double clockSeconds);

}  // namespace zoki::audio
