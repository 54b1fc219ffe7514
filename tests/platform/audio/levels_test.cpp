/*
 * Tests of the level meter and the spectrum measure against signals whose answers can be worked
 * out by hand. Tone() makes the sines; MeasureLevel takes bare samples, while Spectrum takes a
 * whole cue because it needs the rate and channel count.
 */
#include "platform/audio/levels.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "audio_test_util.hpp"

namespace zoki::audio {
namespace {

using testing::MakeCue;

// Amplitude is a fraction of full scale and must stay within 1, or the cast to 16 bits no longer
// holds the value.
std::vector<std::int16_t> Tone(double hz, double amplitude, int frames, int rate = 48000) {
  std::vector<std::int16_t> s;
  for (int i = 0; i < frames; ++i) s.push_back(static_cast<std::int16_t>(std::lround(amplitude * 32767.0 * std::sin(2.0 * 3.14159265358979 * hz * i / rate))));
  return s;
}

TEST(Levels, PeakRmsAndClippedSamples) {
  struct Case {
    const char* name;
    std::vector<std::int16_t> samples;
    double peakDb, rmsDb;
    std::size_t clipped;
  };
  // Half scale is 20·log10(0.5) = -6.02 dB. One such sample in four has an RMS of 0.5/√4 = 0.25,
  // or -12.04 dB, and a sine's RMS is its peak over √2, 3.01 dB lower.
  const Case cases[] = {
      {"full-scale square", {32767, -32768, 32767, -32768}, 0.0, 0.0, 4},
      {"half-scale square", {16384, -16384}, -6.02, -6.02, 0},
      {"one loud sample in four", {16384, 0, 0, 0}, -6.02, -12.04, 0},
      {"sine at half scale", Tone(1000, 0.5, 4800), -6.02, -9.03, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Level level = MeasureLevel(c.samples);
    EXPECT_NEAR(Dbfs(level.peak), c.peakDb, 0.01);
    EXPECT_NEAR(Dbfs(level.rms), c.rmsDb, 0.01);
    EXPECT_EQ(level.clipped, c.clipped);
    EXPECT_EQ(level.samples, c.samples.size());
  }
  const std::vector<float> floats = {0.5f, -1.0f, 1.25f, 0.0f};
  // Magnitude 1.0 already counts as clipped, so -1.0 and 1.25 make two; the peak is reported
  // unclamped.
  EXPECT_EQ(MeasureLevel(floats).clipped, 2u);
  EXPECT_DOUBLE_EQ(MeasureLevel(floats).peak, 1.25);
  EXPECT_EQ(Dbfs(MeasureLevel(std::vector<std::int16_t>(10)).peak), -INFINITY);
}

TEST(Levels, SpectrumFindsWhereTheEnergyLies) {
  // A 1 kHz tone; a 200 Hz tone with a 3 kHz one of the same amplitude; silence; a stereo
  // cue whose channels are both the 200 Hz tone.
  std::vector<std::int16_t> mix = Tone(200, 0.4, 9600);
  const std::vector<std::int16_t> high = Tone(3000, 0.4, 9600);
  // Two tones at 0.4 peak at 0.8 of full scale at most, so the sum cannot wrap.
  for (std::size_t i = 0; i < mix.size(); ++i) mix[i] = static_cast<std::int16_t>(mix[i] + high[i]);
  std::vector<std::int16_t> stereo;
  for (std::int16_t s : Tone(200, 0.4, 9600)) stereo.insert(stereo.end(), {s, s});

  const Spectrum tone(MakeCue(0, Tone(1000, 0.5, 9600)));
  EXPECT_GT(tone.BandShare(950, 1050), 0.95);
  EXPECT_NEAR(tone.MedianHz(), 1000, 10);
  EXPECT_NEAR(tone.CentroidHz(), 1000, 30);

  const Spectrum two(MakeCue(1, mix));
  // Equal amplitudes carry equal energy: half lies in the band, and the centroid is (200 + 3000) /
  // 2 = 1600 Hz.
  EXPECT_NEAR(two.BandShare(150, 400), 0.5, 0.03);
  EXPECT_NEAR(two.CentroidHz(), 1600, 60);

  const Spectrum both(MakeCue(2, stereo, 48000, 2));
  // Interleaved samples mistaken for mono would put the tone at 100 Hz, outside this band.
  EXPECT_GT(both.BandShare(150, 400), 0.95);

  // With no energy, a share would be 0/0; the result must be 0, not NaN.
  const Spectrum silent(MakeCue(3, std::vector<std::int16_t>(100)));
  EXPECT_EQ(silent.BandShare(0, 24000), 0.0);
  EXPECT_EQ(silent.MedianHz(), 0.0);
  const Spectrum empty(MakeCue(4, {}));
  EXPECT_EQ(empty.CentroidHz(), 0.0);
}

}  // namespace
}  // namespace zoki::audio
