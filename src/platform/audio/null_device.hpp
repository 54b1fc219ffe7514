// The device for runs without sound: it renders the mixer and throws the result away, so
// voices end and play commands drain exactly as with a real device.
#pragma once

#include <vector>

#include "platform/audio/audio_device.hpp"
#include "platform/audio/mixer.hpp"

namespace zoki::audio {

class NullDevice final : public AudioDevice {
 public:
  explicit NullDevice(Mixer& mixer) : mixer_(mixer) {}
  void RenderUntil(double clockSeconds) override;

 private:
  Mixer& mixer_;
  std::vector<float> buffer_;
};

}  // namespace zoki::audio
