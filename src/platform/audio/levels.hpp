// Measuring sound: peak and RMS level, the count of samples at full scale, and a summary of a
// cue's spectrum (where its energy lies). The bank tool prints these for every cue, the sound
// benchmark for a rendered run, and the tests hold the shipped bank to them. Offline use only:
// these allocate and take their time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/audio/bank.hpp"

namespace zoki::audio {

/// Levels as fractions of full scale (1.0 = 0 dBFS).
struct Level {
  double peak = 0.0;
  double rms = 0.0;
  /// Samples at full scale or beyond: 16-bit samples at -32768, -32767 or 32767, float ones
  /// with a magnitude of 1 or more.
  std::size_t clipped = 0;
  std::size_t samples = 0;
};

/// Over every sample, the channels of interleaved audio taken together.
Level MeasureLevel(std::span<const float> samples);
Level MeasureLevel(std::span<const std::int16_t> samples);

/// A level in dBFS; silence is -infinity.
double Dbfs(double fraction);

/// The power spectrum of a cue, its channels summed, over the whole cue at once.
class Spectrum {
 public:
  explicit Spectrum(const Cue& cue);

  /// Share of the energy between `lowHz` and `highHz`, 0..1 (0 for a silent cue).
  double BandShare(double lowHz, double highHz) const;
  /// The frequency below which half the energy lies: where the cue sits in register.
  double MedianHz() const;
  /// The energy-weighted mean frequency: how bright the cue is.
  double CentroidHz() const;

 private:
  std::vector<double> power_;  // bins 0 .. N/2
  double binHz_ = 0.0;
  double total_ = 0.0;
};

}  // namespace zoki::audio
