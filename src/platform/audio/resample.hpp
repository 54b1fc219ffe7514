// Linear sample-rate conversion in 32.32 fixed point, shared by the mixer (while it plays) and
// ResampleBank (ahead of time), so both give the same samples.
//
// Output frame n reads the source at position n * step; between two source frames the value is
// interpolated in integers (a 15-bit fraction), and the last source frame fades to silence over
// one source frame. Integer positions make the result independent of buffer boundaries.
#pragma once

#include <cstdint>

namespace zoki::audio {

/// Source frames per output frame in 32.32 fixed point. Rates are at most 192000, so the step
/// stays below 2^35 and a position n * step stays far from overflow for any cue a bank holds.
constexpr std::uint64_t ResampleStep(int fromRate, int toRate) {
  return (static_cast<std::uint64_t>(fromRate) << 32) / static_cast<std::uint64_t>(toRate);
}

/// The value between source samples `a` and `b` at the fraction of position `at`.
constexpr std::int32_t Interpolate(std::int32_t a, std::int32_t b, std::uint64_t at) {
  const auto frac = static_cast<std::int32_t>((at >> 17) & 0x7FFFu);
  return a + (((b - a) * frac) >> 15);
}

}  // namespace zoki::audio
