#include "platform/audio/null_device.hpp"

#include <algorithm>
#include <cmath>

namespace zoki::audio {

namespace {
constexpr int kChunkFrames = 1024;
}

std::int64_t FramesUntil(const Mixer& mixer, double clockSeconds) {
  if (!(clockSeconds > 0.0)) return 0;  // negative, zero or NaN
  // Far beyond any run's length, and far inside what an int64 holds.
  constexpr double kMaxSeconds = 1e9;
  const double target = std::floor(std::min(clockSeconds, kMaxSeconds) * mixer.OutputRate());
  return std::max<std::int64_t>(0, static_cast<std::int64_t>(target) - mixer.Position());
}

void NullDevice::RenderUntil(double clockSeconds) {
  std::int64_t left = FramesUntil(mixer_, clockSeconds);
  if (left == 0) return;
  buffer_.resize(static_cast<std::size_t>(kChunkFrames) * Mixer::kChannels);
  while (left > 0) {
    const int n = static_cast<int>(std::min<std::int64_t>(left, kChunkFrames));
    mixer_.Render(buffer_.data(), n);
    left -= n;
  }
}

}  // namespace zoki::audio
