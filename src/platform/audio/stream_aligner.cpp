/*
 * Turns paired clock and stream readings into a frame origin that is held between calls. The first
 * finite pair sets it; later ones either snap it at once or feed a smoothed error that moves it in
 * small steps. A reading that is not finite changes nothing.
 */
#include "platform/audio/stream_aligner.hpp"

#include <algorithm>
#include <cmath>

namespace zoki::audio {

StreamAligner::StreamAligner(int rate) : rate_(static_cast<double>(rate)) {}

std::int64_t StreamAligner::Update(double clockSeconds, double streamFrame) {
  if (!std::isfinite(clockSeconds) || !std::isfinite(streamFrame)) return origin_;
  const double clockFrame = clockSeconds * rate_;
  if (!started_) {
    started_ = true;
    origin_ = std::llround(streamFrame - clockFrame);
    filtered_ = 0.0;
    return origin_;
  }
  const double perMs = rate_ / 1000.0;
  const double error = clockFrame + static_cast<double>(origin_) - streamFrame;
  if (std::abs(error) > kSnap * perMs) {
    origin_ -= std::llround(error);
    filtered_ = 0.0;
    nudging_ = false;
    ++snaps_;
    return origin_;
  }
  filtered_ += (error - filtered_) * kSmoothing;
  if (snapsOnly_) return origin_;
  const double size = std::abs(filtered_);
  if (size > kStartNudge * perMs) nudging_ = true;
  if (size < kStopNudge * perMs) nudging_ = false;
  if (nudging_) {
    // At 48000 Hz perMs is 48, so a step is at most floor(4.8) = 4 frames; the 1.0 lets low rates
    // still move.
    const double maxStep = std::max(1.0, std::floor(kMaxStepMs * perMs));
    const auto step = static_cast<std::int64_t>(std::clamp(std::round(filtered_), -maxStep, maxStep));
    origin_ -= step;
    filtered_ -= static_cast<double>(step);
  }
  return origin_;
}

}  // namespace zoki::audio
