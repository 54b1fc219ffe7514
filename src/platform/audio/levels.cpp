/*
 * Levels come from a single pass over the samples, shared by the float and 16-bit overloads
 * through one template. A spectrum does its heavy work once, in the constructor: it mixes the
 * channels down, transforms them, and keeps the power of the bins, their total and the bin width.
 * The queries only read those three, so they can be called in any order. A cue without frames
 * leaves them empty and zero, and each query then gives 0.
 */
#include "platform/audio/levels.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace zoki::audio {
namespace {

template <typename Sample>
Level Measure(std::span<const Sample> samples, double scale, double fullScale) {
  Level level;
  level.samples = samples.size();
  double sumSquares = 0.0;
  for (Sample s : samples) {
    // Widened before the absolute value because 32768 does not fit in 16 bits. The clip test uses
    // this unscaled magnitude, so it compares whole numbers exactly.
    const double magnitude = std::abs(static_cast<double>(s));
    const double x = magnitude * scale;
    level.peak = std::max(level.peak, x);
    sumSquares += x * x;
    if (magnitude >= fullScale) ++level.clipped;
  }
  if (!samples.empty()) level.rms = std::sqrt(sumSquares / static_cast<double>(samples.size()));
  return level;
}

/// In-place iterative radix-2 transform; `data.size()` is a power of two.
void Fft(std::vector<std::complex<double>>& data) {
  const std::size_t n = data.size();
  // Puts the data in bit-reversed order. `j` counts up with its carry running from the top bit
  // down: for n = 8 it goes 4, 2, 6 as `i` goes 1, 2, 3. Testing i < j swaps each pair once; a
  // second swap would undo it.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(data[i], data[j]);
  }
  for (std::size_t length = 2; length <= n; length <<= 1) {
    const double angle = -2.0 * 3.14159265358979323846 / static_cast<double>(length);
    const std::complex<double> unit(std::cos(angle), std::sin(angle));
    for (std::size_t start = 0; start < n; start += length) {
      std::complex<double> w(1.0, 0.0);
      for (std::size_t k = 0; k < length / 2; ++k) {
        const std::complex<double> a = data[start + k];
        const std::complex<double> b = data[start + k + length / 2] * w;
        data[start + k] = a + b;
        data[start + k + length / 2] = a - b;
        w *= unit;
      }
    }
  }
}

}  // namespace

Level MeasureLevel(std::span<const float> samples) { return Measure(samples, 1.0, 1.0); }

// 32767 is where the float-to-16-bit conversion clamps, so it counts as clipped too.
Level MeasureLevel(std::span<const std::int16_t> samples) { return Measure(samples, 1.0 / 32768.0, 32767.0); }

double Dbfs(double fraction) {
  return fraction > 0.0 ? 20.0 * std::log10(fraction) : -std::numeric_limits<double>::infinity();
}

Spectrum::Spectrum(const Cue& cue) {
  const std::size_t frames = cue.Frames();
  if (frames == 0) return;
  // Rounds up to a power of two, as Fft requires; the tail stays zero. 48000 frames give n =
  // 65536, so bins 0.73 Hz apart at 48 kHz.
  std::size_t n = 1;
  while (n < frames) n <<= 1;
  std::vector<std::complex<double>> data(n);
  const auto channels = static_cast<std::size_t>(cue.channels);
  for (std::size_t f = 0; f < frames; ++f) {
    double sum = 0.0;
    for (std::size_t c = 0; c < channels; ++c) sum += cue.samples[f * channels + c];
    data[f] = sum / 32768.0;
  }
  Fft(data);
  // The input is real, so bins above n/2 mirror those below and are left out.
  power_.resize(n / 2 + 1);
  for (std::size_t k = 0; k < power_.size(); ++k) {
    power_[k] = std::norm(data[k]);
    total_ += power_[k];
  }
  binHz_ = static_cast<double>(cue.sampleRate) / static_cast<double>(n);
}

double Spectrum::BandShare(double lowHz, double highHz) const {
  if (total_ <= 0.0) return 0.0;
  double band = 0.0;
  for (std::size_t k = 0; k < power_.size(); ++k) {
    const double hz = static_cast<double>(k) * binHz_;
    // Half-open, so adjoining bands never count a bin twice.
    if (hz >= lowHz && hz < highHz) band += power_[k];
  }
  return band / total_;
}

double Spectrum::MedianHz() const {
  double below = 0.0;
  for (std::size_t k = 0; k < power_.size(); ++k) {
    below += power_[k];
    if (below >= 0.5 * total_ && total_ > 0.0) return static_cast<double>(k) * binHz_;
  }
  return 0.0;
}

double Spectrum::CentroidHz() const {
  if (total_ <= 0.0) return 0.0;
  double weighted = 0.0;
  for (std::size_t k = 0; k < power_.size(); ++k) weighted += static_cast<double>(k) * binHz_ * power_[k];
  return weighted / total_;
}

}  // namespace zoki::audio
