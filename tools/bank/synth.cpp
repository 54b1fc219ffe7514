#include "synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

namespace zoki::bank {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = kSynthRate;

using Buffer = std::vector<double>;

Buffer Silence(double seconds) { return Buffer(static_cast<std::size_t>(seconds * kRate + 0.5), 0.0); }
double TimeOf(std::size_t i) { return static_cast<double>(i) / kRate; }

/// Deterministic white noise in [-1, 1]: the same bank every build.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state_;
};

/// Second-order filter (the usual cookbook designs); coefficients may change per sample.
class Biquad {
 public:
  enum class Kind { LowPass, HighPass, BandPass };
  Biquad(Kind kind, double hz, double q, double rate = kRate) : kind_(kind), rate_(rate) { Tune(hz, q); }
  void Tune(double hz, double q) {
    const double w0 = 2.0 * kPi * std::clamp(hz, 10.0, 0.45 * rate_) / rate_;
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    switch (kind_) {
      case Kind::LowPass: b0_ = (1.0 - c) / 2.0; b1_ = 1.0 - c; b2_ = b0_; break;
      case Kind::HighPass: b0_ = (1.0 + c) / 2.0; b1_ = -(1.0 + c); b2_ = b0_; break;
      case Kind::BandPass: b0_ = alpha; b1_ = 0.0; b2_ = -alpha; break;
    }
    b0_ /= a0;
    b1_ /= a0;
    b2_ /= a0;
    a1_ = -2.0 * c / a0;
    a2_ = (1.0 - alpha) / a0;
  }
  double Run(double x) {
    const double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }

 private:
  Kind kind_;
  double rate_;
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double z1_ = 0, z2_ = 0;
};

/// A phase in [0, 1) that advances by a frequency that may change every sample.
class Phase {
 public:
  double Next(double hz) {
    const double now = phase_;
    phase_ += hz / kRate;
    phase_ -= std::floor(phase_);
    return now;
  }

 private:
  double phase_ = 0.0;
};

double Sine(double ph) { return std::sin(2.0 * kPi * ph); }
/// A square with rounded edges: `hardness` 1 is nearly a sine, 5 nearly square.
double SoftSquare(double ph, double hardness) { return std::tanh(hardness * Sine(ph)) / std::tanh(hardness); }
double Triangle(double ph) { return 4.0 * std::abs(ph - 0.5) - 1.0; }
/// Harmonic series with the given amplitudes (first entry the fundamental).
double Harmonics(double ph, std::initializer_list<double> amps) {
  double v = 0.0;
  double k = 1.0;
  for (double a : amps) {
    v += a * std::sin(2.0 * kPi * k * ph);
    k += 1.0;
  }
  return v;
}
double Decay(double t, double tau) { return t < 0.0 ? 0.0 : std::exp(-t / tau); }
/// Linear rise over `attack` seconds, then exponential fall with `tau`.
double Envelope(double t, double attack, double tau) {
  if (t < 0.0) return 0.0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / tau);
}
/// Exponential glide from `from` to `to` with time constant `tau`.
double Glide(double t, double from, double to, double tau) { return to + (from - to) * std::exp(-t / tau); }
double Saturate(double x, double drive) { return std::tanh(drive * x) / std::tanh(drive); }

// ---- drums -----------------------------------------------------------------------------------
//
// Every hit starts at full strength on its first sample and has died away (below -40 dB) before
// its end, so hits stay apart at a sixteenth of 70 ms and an onset is where the sound begins.
// Phone speakers play little below 200 Hz: kicks start their sweep high and are saturated, so
// their harmonics and the stick click carry them there.

/// Full level for `hold` seconds, then an exponential fall with `tau`: the punch of a drum.
double Punch(double t, double hold, double tau) {
  if (t < 0.0) return 0.0;
  return t < hold ? 1.0 : std::exp(-(t - hold) / tau);
}

struct Kick {
  double startHz, endHz, sweepTau;  // the pitch drop of the skin
  double hold, ampTau;              // body envelope
  double knock, knockTau;           // the skin's second mode, an octave up: the punch a phone plays
  double click, clickHz;            // beater click: level and colour
  double drive, seconds;
};

Buffer MakeKick(const Kick& k, std::uint32_t seed) {
  Buffer b = Silence(k.seconds);
  Phase ph;
  Noise noise(seed);
  Biquad clickFilter(Biquad::Kind::BandPass, k.clickHz, 0.8);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = TimeOf(i);
    // Cosine phase: the body is at its peak on the first sample, not rising from zero.
    const double p = ph.Next(Glide(t, k.startHz, k.endHz, k.sweepTau));
    const double body = std::cos(2.0 * kPi * p) * Punch(t, k.hold, k.ampTau) +
                        k.knock * std::cos(4.0 * kPi * p) * Punch(t, k.hold, k.knockTau);
    const double click = clickFilter.Run(noise.Next()) * Decay(t, 0.0015) * k.click * 3.0;
    b[i] = Saturate(body + click, k.drive);
  }
  return b;
}

struct Snare {
  double toneHz, toneTau;            // the shell: two modes, the second at 1.59 times the first
  double noiseHz, noiseQ, noiseTau;  // the wires
  double toneMix, seconds;
};

Buffer MakeSnare(const Snare& s, std::uint32_t seed) {
  Buffer b = Silence(s.seconds);
  Phase low;
  Phase high;
  Noise noise(seed);
  Biquad band(Biquad::Kind::BandPass, s.noiseHz, s.noiseQ);
  Biquad air(Biquad::Kind::HighPass, 1200.0, 0.7);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = TimeOf(i);
    const double hz = Glide(t, s.toneHz * 1.5, s.toneHz, 0.006);
    const double tone = (Sine(low.Next(hz)) + 0.5 * Sine(high.Next(hz * 1.59))) * Decay(t, s.toneTau);
    // The wires: a hard first crack, then a quick rattle.
    const double wires = air.Run(band.Run(noise.Next())) * (0.6 * Decay(t, 0.004) + Decay(t, s.noiseTau)) * 2.5;
    b[i] = Saturate(s.toneMix * tone + wires, 1.6);
  }
  return b;
}

/// Three quick noise bursts, the first the loudest, and a short tail: a dry hand clap.
Buffer MakeClap(std::uint32_t seed) {
  Buffer b = Silence(0.1);
  Noise noise(seed);
  Biquad band(Biquad::Kind::BandPass, 1900.0, 1.4);
  Biquad air(Biquad::Kind::HighPass, 900.0, 0.7);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = TimeOf(i);
    const double env = Decay(t, 0.0032) + 0.8 * Decay(t - 0.006, 0.0032) + 0.7 * Decay(t - 0.012, 0.0032) +
                       0.5 * Decay(t - 0.016, 0.02);
    b[i] = air.Run(band.Run(noise.Next())) * env * 3.0;
  }
  return b;
}

/// A tom for the fills: a pitched skin falling in pitch, a stick click on top.
Buffer MakeTom(double startHz, double endHz, double tau, double stick, std::uint32_t seed) {
  Buffer b = Silence(0.12);
  Phase ph;
  Noise noise(seed);
  Biquad band(Biquad::Kind::BandPass, 3000.0, 1.0);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = TimeOf(i);
    const double p = ph.Next(Glide(t, startHz, endHz, 0.03));
    const double body = (std::cos(2.0 * kPi * p) + 0.45 * std::cos(4.0 * kPi * p) + 0.15 * Sine(3.0 * p)) * Punch(t, 0.004, tau);
    const double click = band.Run(noise.Next()) * Decay(t, 0.003) * stick;
    b[i] = Saturate(body + click, 2.2);
  }
  return b;
}

/// Six detuned squares: the metallic colour of hats and cymbals.
double Metal(std::array<Phase, 6>& phases, double baseHz) {
  static constexpr double kRatios[6] = {1.0, 1.342, 1.2312, 1.6532, 1.9523, 2.1523};
  double v = 0.0;
  for (std::size_t k = 0; k < 6; ++k) v += phases[k].Next(baseHz * kRatios[k]) < 0.5 ? 1.0 : -1.0;
  return v / 6.0;
}

Buffer MakeHat(std::uint32_t seed) {
  Buffer b = Silence(0.045);
  Noise noise(seed);
  std::array<Phase, 6> phases{};
  Biquad high(Biquad::Kind::HighPass, 7000.0, 0.8);
  Biquad band(Biquad::Kind::BandPass, 10000.0, 1.0);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = TimeOf(i);
    const double x = 0.6 * noise.Next() + band.Run(Metal(phases, 540.0));
    b[i] = high.Run(x) * Envelope(t, 0.0003, 0.008);
  }
  return b;
}

Buffer MakeCymbal(std::uint32_t seed) {
  Buffer b = Silence(0.32);
  Noise noise(seed);
  std::array<Phase, 6> phases{};
  Biquad high(Biquad::Kind::HighPass, 4500.0, 0.7);
  Biquad band(Biquad::Kind::BandPass, 8000.0, 0.8);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = TimeOf(i);
    const double x = 0.5 * noise.Next() + band.Run(Metal(phases, 430.0)) * 1.5;
    b[i] = high.Run(x) * (0.6 * Envelope(t, 0.001, 0.06) + 0.4 * Decay(t, 0.01));
  }
  return b;
}

/// A mallet on a tuned bar: a clear fundamental, the bar's own overtone near four times it
/// dying fast, and the soft knock of the mallet. The plainest walker's footfall and the title's
/// beat: a wooden note well above the kick, never mistaken for one.
Buffer MakeMallet(double hz, std::uint32_t seed) {
  Buffer b = Silence(0.11);
  Phase fundamental;
  Phase overtone;
  Noise noise(seed);
  Biquad knock(Biquad::Kind::BandPass, 1800.0, 0.9);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = TimeOf(i);
    const double tone = Sine(fundamental.Next(hz)) * Envelope(t, 0.0006, 0.03) +
                        0.35 * Sine(overtone.Next(hz * 3.93)) * Envelope(t, 0.0004, 0.006);
    b[i] = tone + knock.Run(noise.Next()) * Decay(t, 0.002) * 0.7;
  }
  return b;
}

// ---- blips and tones -----------------------------------------------------------------------
//
// Walker footfalls are four families that share nothing but shortness: a buzzy chip, a wooden
// knock, a glassy bell and a plucked string, each in its own register. The player's moves are
// plain sine chirps, up for vertical and down for horizontal, so they never pass for a walker.

/// A short pitched blip: `wave(phase, t)` at `hz(t)`, shaped by attack and decay.
Buffer MakeBlip(double seconds, double attack, double tau, const std::function<double(double)>& hz,
                const std::function<double(double, double)>& wave) {
  Buffer b = Silence(seconds);
  Phase ph;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = TimeOf(i);
    b[i] = wave(ph.Next(hz(t)), t) * Envelope(t, attack, tau);
  }
  return b;
}

/// A pulse of one-quarter duty from its first ten harmonics (no aliasing): the buzz of old chips.
double QuarterPulse(double ph) {
  double v = 0.0;
  for (int k = 1; k <= 10; ++k) v += std::sin(kPi * k / 4.0) / k * std::sin(2.0 * kPi * k * ph);
  return v;
}

/// A wood block: three inharmonic modes, the higher ones dying first, and a dry tap.
Buffer MakeWoodBlip(double hz, std::uint32_t seed) {
  Buffer b = Silence(0.05);
  std::array<Phase, 3> modes{};
  static constexpr double kRatios[3] = {1.0, 2.76, 5.4};
  static constexpr double kTaus[3] = {0.012, 0.006, 0.003};
  static constexpr double kLevels[3] = {1.0, 0.5, 0.25};
  Noise noise(seed);
  Biquad tap(Biquad::Kind::BandPass, 4000.0, 1.0);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = TimeOf(i);
    double v = tap.Run(noise.Next()) * Decay(t, 0.001) * 0.6;
    for (std::size_t m = 0; m < 3; ++m) v += kLevels[m] * Sine(modes[m].Next(hz * kRatios[m])) * Decay(t, kTaus[m]);
    b[i] = v;
  }
  return b;
}

/// A glassy bell: frequency modulation at an inharmonic ratio whose brightness falls away.
Buffer MakeBellBlip(double hz) {
  Buffer b = Silence(0.09);
  Phase carrier;
  Phase modulator;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = TimeOf(i);
    const double mod = Sine(modulator.Next(hz * 3.5)) * 1.4 * Decay(t, 0.008);
    b[i] = std::sin(2.0 * kPi * carrier.Next(hz) + mod) * Envelope(t, 0.0005, 0.018);
  }
  return b;
}

/// A plucked string: a bright harmonic tone behind a closing low-pass.
Buffer MakePluck(double hz, double seconds) {
  Buffer b = Silence(seconds);
  Phase ph;
  Biquad lp(Biquad::Kind::LowPass, 6000.0, 0.9);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = TimeOf(i);
    lp.Tune(Glide(t, 6000.0, 600.0, 0.015), 0.9);
    const double saw = Harmonics(ph.Next(hz), {1.0, 0.5, 0.333, 0.25, 0.2, 0.167, 0.143, 0.125});
    b[i] = lp.Run(saw) * Envelope(t, 0.0008, 0.02);
  }
  return b;
}

struct Note {
  double at, hz, seconds, tau;
};

/// Notes of one timbre laid over each other; each note fades out over its last 4 ms, so one
/// cut short does not click.
Buffer MakeNotes(double total, const std::vector<Note>& notes, double attack,
                 const std::function<double(double, double)>& wave) {
  Buffer b = Silence(total);
  const auto release = static_cast<std::size_t>(0.004 * kRate);
  for (const Note& n : notes) {
    Phase ph;
    const auto first = static_cast<std::size_t>(n.at * kRate);
    const auto count = static_cast<std::size_t>(n.seconds * kRate);
    for (std::size_t i = 0; i < count && first + i < b.size(); ++i) {
      const double t = TimeOf(i);
      const double tail = std::min(1.0, static_cast<double>(count - i) / static_cast<double>(release));
      b[first + i] += wave(ph.Next(n.hz), t) * Envelope(t, attack, n.tau) * tail;
    }
  }
  return b;
}

/// Two hollow notes falling a fourth: no, closed. In the middle register, above every drum
/// it shares a step with as a footfall.
Buffer MakeRefusal() {
  Buffer b = MakeNotes(0.15, {{0.0, 880.0, 0.065, 0.03}, {0.068, 659.3, 0.082, 0.032}}, 0.002, [](double ph, double) {
    return SoftSquare(ph, 1.8);
  });
  Biquad lp(Biquad::Kind::LowPass, 3000.0, 0.7);
  for (double& x : b) x = lp.Run(x);
  return b;
}

Buffer MakeHit(std::uint32_t seed) {
  Buffer b = Silence(0.3);
  Phase ph;
  Noise noise(seed);
  Biquad lp(Biquad::Kind::LowPass, 3000.0, 0.7);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = TimeOf(i);
    const double crunch = SoftSquare(ph.Next(Glide(t, 420.0, 60.0, 0.08)), 4.0) * Envelope(t, 0.001, 0.09);
    const double burst = lp.Run(noise.Next()) * Decay(t, 0.03) * 1.5;
    b[i] = Saturate(crunch + burst, 2.0);
  }
  return b;
}

/// Four notes up a major chord, the last ringing: something good was picked up.
Buffer MakePickup() {
  return MakeNotes(0.4,
                   {{0.0, 1046.5, 0.06, 0.04}, {0.045, 1318.5, 0.06, 0.04}, {0.09, 1568.0, 0.06, 0.04},
                    {0.135, 2093.0, 0.26, 0.07}},
                   0.001, [](double ph, double) { return 0.7 * Triangle(ph) + 0.3 * SoftSquare(ph, 3.0); });
}

Buffer MakeMilestone(std::uint32_t seed) {
  const double vibrato = 0.004;
  Buffer b = Silence(0.8);
  const double notes[] = {392.0, 523.25, 659.25, 784.0, 1046.5};
  for (std::size_t n = 0; n < 5; ++n) {
    Phase ph;
    const auto first = static_cast<std::size_t>(0.04 * static_cast<double>(n) * kRate);
    for (std::size_t i = first; i < b.size(); ++i) {
      const double t = TimeOf(i - first);
      const double wobble = 1.0 + vibrato * std::min(1.0, t / 0.2) * std::sin(2.0 * kPi * 5.5 * t);
      b[i] += Harmonics(ph.Next(notes[n] * wobble), {1.0, 0.6, 0.45, 0.3, 0.2, 0.12}) * Envelope(t, 0.01, 0.3);
    }
  }
  Noise noise(seed);
  Biquad high(Biquad::Kind::HighPass, 8000.0, 0.7);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] += high.Run(noise.Next()) * 0.6 * Envelope(TimeOf(i), 0.002, 0.15);
  return b;
}

// ---- voices -----------------------------------------------------------------------------------

/// One stretch of a sung syllable: pitch and the two lowest formants glide from a to b.
struct Segment {
  double seconds, f0a, f0b, f1a, f1b, f2a, f2b;
};

/// A vocal-like chirp: a buzzing source through two moving resonances, one per syllable.
Buffer MakeChirp(const std::vector<Segment>& segments) {
  double total = 0.0;
  for (const Segment& s : segments) total += s.seconds + 0.03;
  Buffer b = Silence(total);
  std::size_t at = 0;
  for (const Segment& s : segments) {
    Phase ph;
    Biquad f1(Biquad::Kind::BandPass, s.f1a, 6.0);
    Biquad f2(Biquad::Kind::BandPass, s.f2a, 8.0);
    const auto count = static_cast<std::size_t>(s.seconds * kRate);
    for (std::size_t i = 0; i < count && at + i < b.size(); ++i) {
      const double t = TimeOf(i);
      const double u = t / s.seconds;
      f1.Tune(s.f1a + (s.f1b - s.f1a) * u, 6.0);
      f2.Tune(s.f2a + (s.f2b - s.f2a) * u, 8.0);
      const double hz = s.f0a + (s.f0b - s.f0a) * u;
      const double source = Harmonics(ph.Next(hz), {1.0, 0.7, 0.5, 0.4, 0.3, 0.25, 0.2, 0.17, 0.14, 0.12, 0.1, 0.09});
      const double env = std::min(1.0, t / 0.015) * std::min(1.0, (s.seconds - t) / 0.04);
      b[at + i] = (f1.Run(source) + 0.6 * f2.Run(source)) * env;
    }
    at += count + static_cast<std::size_t>(0.03 * kRate);
  }
  return b;
}

Buffer FallbackVoice(int cue) {
  switch (cue) {
    case 2: return MakeChirp({{0.12, 300, 330, 350, 700, 900, 1200}, {0.1, 340, 360, 600, 700, 1800, 1500},
                              {0.14, 380, 300, 300, 300, 2400, 2200}});  // one-fif-ty
    case 10: return MakeChirp({{0.28, 320, 250, 300, 750, 2300, 1700}});   // yeah
    case 11: return MakeChirp({{0.24, 280, 350, 500, 450, 1000, 800}});    // go
    case 12: return MakeChirp({{0.26, 330, 290, 750, 350, 1300, 2300}});   // nice
    case 13: return MakeChirp({{0.3, 260, 330, 350, 750, 700, 1100}});     // wow
    default: return MakeChirp({{0.14, 300, 330, 450, 450, 900, 800}, {0.16, 360, 300, 300, 300, 2400, 2300}});  // zo-ki
  }
}

// ---- finishing --------------------------------------------------------------------------------

/// Where a cue sits in the mix: its peak level and its place in the stereo field.
struct Place {
  double peakDb;  // dBFS at volume 1.0
  float pan;      // -1 left .. +1 right
};

/// Gentle edges against clicks, then the level: the peak lands exactly on `place.peakDb`.
audio::Cue Finish(int number, Buffer b, Place place, double fadeIn, double fadeOut, int rate = kSynthRate) {
  const auto inCount = static_cast<std::size_t>(fadeIn * rate);
  const auto outCount = std::min(b.size(), static_cast<std::size_t>(fadeOut * rate));
  for (std::size_t i = 0; i < inCount && i < b.size(); ++i) b[i] *= static_cast<double>(i) / static_cast<double>(inCount);
  for (std::size_t i = 0; i < outCount; ++i) b[b.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(outCount);
  double max = 0.0;
  for (double x : b) max = std::max(max, std::abs(x));
  const double peak = std::min(std::pow(10.0, place.peakDb / 20.0), static_cast<double>(kMaxPeak));
  const double gain = max > 0.0 ? peak / max : 0.0;
  audio::Cue cue;
  cue.number = number;
  cue.sampleRate = rate;
  cue.channels = 1;
  cue.pan = place.pan;
  cue.samples.reserve(b.size());
  // Rounding towards zero keeps the peak at or below the target after quantisation.
  for (double x : b) cue.samples.push_back(static_cast<std::int16_t>(x * gain * 32767.0));
  return cue;
}

/// A spoken recording made ready: mono, silence trimmed, rumble removed, at most a second long.
Buffer PrepareRecording(const audio::WavAudio& wav) {
  Buffer b(wav.Frames());
  for (std::size_t i = 0; i < b.size(); ++i) {
    double sum = 0.0;
    for (int c = 0; c < wav.channels; ++c) sum += wav.samples[i * static_cast<std::size_t>(wav.channels) + static_cast<std::size_t>(c)];
    b[i] = sum / wav.channels;
  }
  double max = 0.0;
  for (double x : b) max = std::max(max, std::abs(x));
  if (max <= 0.0) return {};
  const double threshold = 0.03 * max;
  std::size_t first = 0;
  while (first < b.size() && std::abs(b[first]) < threshold) ++first;
  std::size_t last = b.size();
  while (last > first && std::abs(b[last - 1]) < threshold) --last;
  const auto rate = static_cast<double>(wav.sampleRate);
  first -= std::min(first, static_cast<std::size_t>(0.005 * rate));
  last = std::min(b.size(), last + static_cast<std::size_t>(0.04 * rate));
  last = std::min(last, first + static_cast<std::size_t>(1.0 * rate));
  Buffer out(b.begin() + static_cast<std::ptrdiff_t>(first), b.begin() + static_cast<std::ptrdiff_t>(last));
  Biquad rumble(Biquad::Kind::HighPass, 160.0, 0.7, rate);
  for (double& x : out) x = rumble.Run(x);
  return out;
}

}  // namespace

const std::vector<VoiceLine>& VoiceLines() {
  static const std::vector<VoiceLine> lines = {
      {2, "one-fifty!"}, {10, "yeah!"}, {11, "go!"}, {12, "nice!"}, {13, "wow!"}, {14, "zoki!"},
  };
  return lines;
}

std::vector<audio::Cue> SynthesizeCues(const std::map<int, audio::WavAudio>& recordings) {
  // The mix, cue by cue: peak at volume 1.0 and place in the stereo field. The drums lead,
  // in the middle, with the toms apart to either side; the footfalls sit well below them and
  // are spread across the field, each kind in its own place; hat right, cymbal left; moves,
  // voices and the one-off sounds in the middle. A step where the kick meets three footfalls
  // and a move stays under the mixer's ceiling; bigger pile-ups are the limiter's.
  static constexpr Place kPlaces[kCueCount] = {
      {-6.5, 0.0f},    // 0 kick
      {-7.0, 0.05f},   // 1 snare
      {-3.0, 0.0f},    // 2 voice "one-fifty!"
      {-6.5, -0.35f},  // 3 high tom
      {-6.5, 0.0f},    // 4 hard kick
      {-6.5, 0.35f},   // 5 low tom
      {-7.5, 0.05f},   // 6 tight snare
      {-6.5, 0.0f},    // 7 round kick
      {-7.0, -0.05f},  // 8 clap
      {-3.0, 0.0f},    // 9 hit
      {-3.0, 0.0f},    // 10 voice "yeah!"
      {-3.0, 0.0f},    // 11 voice "go!"
      {-3.0, 0.0f},    // 12 voice "nice!"
      {-3.0, 0.0f},    // 13 voice "wow!"
      {-3.0, 0.0f},    // 14 voice "zoki!"
      {-4.0, 0.0f},    // 15 milestone fanfare
      {-4.0, 0.15f},   // 16 pickup
      {-13.0, 0.3f},   // 17 chip, kind 4
      {-13.0, -0.4f},  // 18 cymbal, kind 9 and confirmations
      {-13.0, -0.15f}, // 19 two-note fall, kinds 3 and 8 and refusals
      {-13.0, -0.5f},  // 20 wood block, kind 5
      {-13.0, 0.5f},   // 21 bell, kind 10
      {-13.0, 0.4f},   // 22 hat, kinds 2 and 7 and the title
      {-13.0, -0.25f}, // 23 mallet, kind 1, the title and the volume test
      {-13.0, 0.25f},  // 24 string, kind 6
      {-13.0, 0.0f},   // 25 up and down
      {-13.0, 0.0f},   // 26 left and right
  };
  auto finish = [](int number, Buffer b, double fadeIn, double fadeOut) {
    return Finish(number, std::move(b), kPlaces[number], fadeIn, fadeOut);
  };
  auto blip = [](double seconds, double tau, std::function<double(double)> hz, std::function<double(double, double)> wave) {
    return MakeBlip(seconds, 0.0008, tau, hz, wave);
  };
  // Drums, a pair of kick and snare for each bar of the four-bar cycle, each pair its own kit:
  // the first bar round and soft (7, 8: deep kick, clap), the second a plain rock kit (0, 1),
  // the third and fourth hard and tight (4, 6: driven kick, high snare), the fourth closing on
  // a high and a low tom (3, 5). All at most 120 ms and at full strength from the first sample.
  // Every kick and tom carries much of its energy at 150-400 Hz, where a phone's speaker still
  // plays: kicks through their second mode an octave up and the drive, toms by their pitch.
  std::vector<audio::Cue> cues;
  cues.push_back(finish(0, MakeKick({240, 80, 0.02, 0.008, 0.028, 0.8, 0.02, 0.5, 3500, 2.2, 0.1}, 1), 0.0, 0.008));
  cues.push_back(finish(1, MakeSnare({185, 0.02, 3200, 0.8, 0.024, 0.9, 0.11}, 2), 0.0, 0.008));
  cues.push_back({});  // voice, below
  cues.push_back(finish(3, MakeTom(340, 260, 0.03, 0.5, 3), 0.0, 0.01));
  cues.push_back(finish(4, MakeKick({320, 90, 0.012, 0.01, 0.024, 0.9, 0.018, 0.9, 5000, 3.5, 0.09}, 4), 0.0, 0.008));
  cues.push_back(finish(5, MakeTom(250, 180, 0.036, 0.5, 5), 0.0, 0.01));
  cues.push_back(finish(6, MakeSnare({320, 0.01, 5200, 1.2, 0.014, 0.6, 0.08}, 6), 0.0, 0.008));
  cues.push_back(finish(7, MakeKick({190, 70, 0.03, 0.006, 0.032, 0.7, 0.024, 0.35, 2500, 1.8, 0.11}, 7), 0.0, 0.008));
  cues.push_back(finish(8, MakeClap(8), 0.0, 0.008));
  cues.push_back(finish(9, MakeHit(9), 0.0, 0.02));
  for (int voice = 10; voice <= 14; ++voice) cues.push_back({});
  cues.push_back(finish(15, MakeMilestone(15), 0.002, 0.08));
  cues.push_back(finish(16, MakePickup(), 0.0, 0.03));
  // Walker footfalls, each at least an octave above the kicks and toms of its steps and apart
  // from the snares: kind 4 the chip (B5), kind 9 the cymbal, kinds 3 and 8 the two-note fall
  // (A5 to E5), kind 5 the wood block (G5), kind 10 the bell (E6), kinds 2 and 7 the hat,
  // kind 1 the mallet (E5), kind 6 the string (C6).
  cues.push_back(finish(17, blip(0.055, 0.014, [](double) { return 987.8; }, [](double ph, double) { return QuarterPulse(ph); }),
                        0.0005, 0.008));
  cues.push_back(finish(18, MakeCymbal(18), 0.0, 0.05));
  cues.push_back(finish(19, MakeRefusal(), 0.0, 0.01));
  cues.push_back(finish(20, MakeWoodBlip(784.0, 20), 0.0, 0.008));
  cues.push_back(finish(21, MakeBellBlip(1318.5), 0.0005, 0.01));
  cues.push_back(finish(22, MakeHat(22), 0.0, 0.005));
  cues.push_back(finish(23, MakeMallet(659.3, 23), 0.0, 0.01));
  cues.push_back(finish(24, MakePluck(1046.5, 0.09), 0.0, 0.01));
  // Moves: up and down rise an octave, left and right fall a fifth.
  cues.push_back(finish(25, blip(0.05, 0.014, [](double t) { return Glide(t, 700.0, 1400.0, 0.012); },
                                 [](double ph, double) { return Harmonics(ph, {1.0, 0.15}); }),
                        0.002, 0.008));
  cues.push_back(finish(26, blip(0.05, 0.014, [](double t) { return Glide(t, 1400.0, 933.0, 0.012); },
                                 [](double ph, double) { return Harmonics(ph, {1.0, 0.15}); }),
                        0.002, 0.008));

  for (const VoiceLine& line : VoiceLines()) {
    auto it = recordings.find(line.cue);
    audio::Cue cue;
    if (it != recordings.end()) {
      Buffer spoken = PrepareRecording(it->second);
      if (!spoken.empty()) cue = Finish(line.cue, std::move(spoken), kPlaces[line.cue], 0.003, 0.03, it->second.sampleRate);
    }
    if (cue.samples.empty()) cue = finish(line.cue, FallbackVoice(line.cue), 0.005, 0.03);
    cues[static_cast<std::size_t>(line.cue)] = std::move(cue);
  }
  return cues;
}

}  // namespace zoki::bank
