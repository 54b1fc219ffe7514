// Are the drums evenly spaced? 64 bars of a run started at 120 are rendered to a WAV file with
// frame times drawn at random between 1/75 s and 1/45 s, once with step cues placed on their
// steps' own time (step timing on) and once played when the frame notices the step (off).
// The run is played here on the Runtime that `zoki --headless --audio-out` stands on, with the
// figure made untouchable so that it lasts the 64 bars (a script's figure is caught within a
// few bars); up to that point a script of the same frames gives the same samples.
//
// Only the drum cues sound (walkers, moves and voices are silenced), from one of two banks:
//   clicks  each drum a single-sample click, so every onset is exact to the sample;
//   drums   the shipped bank's drums, found by an energy threshold: a check that they start
//           cleanly. A drum that swelled in would be found some samples into its sound, and
//           the gaps between different drums would show the difference.
//
// Within a bar the eight hits are two steps apart: 30 / BPM seconds, BPM = 121 + bar index.
// Counters, per row:
//   worst_smp, worst_ms  worst deviation of a gap between consecutive hits in a bar from that
//   mean_smp             mean absolute deviation over all those gaps
//   barline_smp          worst deviation from two steps of the gap between a bar's last hit
//                        and the next bar's first. The clock drops the part of the frame past
//                        each bar line, so a bar lasts up to a frame more than 16 steps; that
//                        extra shows in one gap a bar, this one or the bar's first.
// Goal: worst_smp <= 1 with step timing on (the onsets are whole samples); about a frame
// (700..1100 samples) with it off.
//
//   zoki_bench --benchmark_filter=DrumTiming --benchmark_counters_tabular=true
// The arguments of each row: step_timing 1 (on) or 0 (off), bank 0 (clicks) or 1 (drums).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/runtime.hpp"
#include "game/game_manager.hpp"
#include "platform/audio/bank.hpp"
#include "platform/audio/wav.hpp"
#include "scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using zoki::audio::Cue;

constexpr int kBars = 64;
constexpr int kHitsPerBar = 8;
constexpr int kStartTempo = 120;
constexpr double kRate = 48000.0;
constexpr int kDrumCues[] = {0, 1, 3, 4, 5, 6, 7, 8};
constexpr std::int16_t kClick = 16000;

enum class BankKind { Clicks, Drums };

bool IsDrum(int cue) { return std::find(std::begin(kDrumCues), std::end(kDrumCues), cue) != std::end(kDrumCues); }

using Scratch = zoki::bench::ScratchDir;

/// Only the drums sound: as clicks, or as the shipped bank has them.
bool WriteDrumBank(BankKind kind, const std::string& path, std::string& error) {
  zoki::audio::LoadResult shipped;
  if (kind == BankKind::Drums) {
    shipped = zoki::audio::LoadBankFile(std::string(ZOKI_BENCH_ASSET_DIR) + "/CueSheet_0.acb");
    if (!shipped) {
      error = shipped.error;
      return false;
    }
  }
  std::vector<Cue> cues;
  for (int n = 0; n < 27; ++n) {
    Cue cue;
    cue.number = n;
    cue.samples = {0, 0};
    if (IsDrum(n) && kind == BankKind::Clicks) cue.samples = {kClick, 0};
    if (IsDrum(n) && kind == BankKind::Drums) {
      const Cue* found = shipped.bank->Find(n);
      if (!found) {
        error = "the shipped bank has no cue " + std::to_string(n);
        return false;
      }
      cue = *found;
    }
    cues.push_back(std::move(cue));
  }
  zoki::audio::LoadResult bank = zoki::audio::Bank::Make(std::move(cues));
  if (!bank) {
    error = bank.error;
    return false;
  }
  return zoki::audio::WriteFileBytes(path, zoki::audio::EncodeBank(*bank.bank), error);
}

/// Frame times uniform in [1/75, 1/45] s from a fixed seed, the same on every platform (the
/// standard distributions are not).
class FrameTimes {
 public:
  float Next() {
    const double u = static_cast<double>(rng_()) / 4294967296.0;
    return static_cast<float>(1.0 / 75.0 + u * (1.0 / 45.0 - 1.0 / 75.0));
  }

 private:
  std::mt19937 rng_{20240601u};
};

/// Plays a run of `kBars` bars into `wavPath`; false with a message if it did not get there.
bool RenderRun(const Scratch& scratch, const std::string& bankPath, const std::string& wavPath, bool stepTiming,
               std::string& error) {
  zoki::RuntimeConfig config;
  config.dataDir = (scratch.dir / (stepTiming ? "data-on" : "data-off")).string();
  config.assetDir = ZOKI_BENCH_ASSET_DIR;
  config.bankOverride = bankPath;
  config.audioOut = wavPath;
  config.seed = 1;
  config.stepTiming = stepTiming;
  zoki::Runtime rt(config);
  if (!rt.LoadScene(zoki::kGameSceneName)) {
    error = "the game scene did not load";
    return false;
  }
  zoki::GameManager& gm = *rt.engine.activeScene()->Find("GameManager")->GetComponent<zoki::GameManager>();
  FrameTimes frames;
  auto run = [&](int n) {
    for (int i = 0; i < n; ++i) rt.Frame(frames.Next());
  };
  run(30);
  gm.TitleClick();
  run(120);
  gm.StartFunction();
  // Nobody can touch the figure, so the run lasts as long as we like.
  rt.engine.activeScene()->Find("Zoki")->SetActive(false);
  if (gm.BPM != static_cast<float>(kStartTempo)) {
    error = "the run did not start at " + std::to_string(kStartTempo);
    return false;
  }
  const std::int32_t lastScore = kStartTempo + kBars;
  for (int guard = 0; gm.Score < lastScore; ++guard) {
    if (guard > 100000) {
      error = "the run never reached its last bar";
      return false;
    }
    run(1);
  }
  run(10);  // the last hit is scheduled ahead of the clock by the output latency
  rt.Finish();
  return true;
}

/// Output frames (left channel) at which a hit starts: the first frame above a tenth of the
/// loudest, once the sound has stayed below that for 30 ms. Hits are at least 160 ms apart and
/// every drum has died away well before that. For clicks this is the click itself.
std::vector<std::int64_t> Onsets(const zoki::audio::WavAudio& wav) {
  const auto channels = static_cast<std::size_t>(wav.channels);
  float loudest = 0.0f;
  for (std::size_t f = 0; f < wav.Frames(); ++f) loudest = std::max(loudest, std::abs(wav.samples[f * channels]));
  const float threshold = 0.1f * loudest;
  constexpr std::int64_t kQuiet = 1440;
  std::vector<std::int64_t> onsets;
  std::int64_t quietFor = kQuiet;
  for (std::size_t f = 0; f < wav.Frames(); ++f) {
    if (std::abs(wav.samples[f * channels]) <= threshold) {
      ++quietFor;
      continue;
    }
    if (quietFor >= kQuiet) onsets.push_back(static_cast<std::int64_t>(f));
    quietFor = 0;
  }
  return onsets;
}

struct Spacing {
  double worst = 0.0;    // samples
  double mean = 0.0;     // samples
  double barLine = 0.0;  // samples
};

/// Deviations of the gaps between hits from two steps at each bar's tempo.
bool Measure(const std::vector<std::int64_t>& onsets, Spacing& out, std::string& error) {
  if (onsets.size() < static_cast<std::size_t>(kBars * kHitsPerBar)) {
    error = "expected " + std::to_string(kBars * kHitsPerBar) + " drum hits, heard " + std::to_string(onsets.size());
    return false;
  }
  double sum = 0.0;
  int count = 0;
  for (int bar = 0; bar < kBars; ++bar) {
    const double twoSteps = 30.0 / (kStartTempo + 1 + bar) * kRate;
    const std::size_t first = static_cast<std::size_t>(bar * kHitsPerBar);
    for (std::size_t hit = first + 1; hit < first + kHitsPerBar; ++hit) {
      const double deviation = std::abs(static_cast<double>(onsets[hit] - onsets[hit - 1]) - twoSteps);
      out.worst = std::max(out.worst, deviation);
      sum += deviation;
      ++count;
    }
    if (bar + 1 < kBars) {
      const std::size_t next = first + kHitsPerBar;
      const double gap = static_cast<double>(onsets[next] - onsets[next - 1]);
      out.barLine = std::max(out.barLine, std::abs(gap - twoSteps));
    }
  }
  out.mean = sum / count;
  return true;
}

void BM_DrumTiming(benchmark::State& state) {
  const bool stepTiming = state.range(0) != 0;
  const BankKind kind = state.range(1) != 0 ? BankKind::Drums : BankKind::Clicks;
  Scratch scratch("drum-timing");
  const std::string bankPath = (scratch.dir / "drums.acb").string();
  const std::string wavPath = (scratch.dir / "run.wav").string();
  std::string error;
  if (!WriteDrumBank(kind, bankPath, error)) {
    state.SkipWithError(("drum bank: " + error).c_str());
    return;
  }
  Spacing spacing;
  for (auto _ : state) {
    if (!RenderRun(scratch, bankPath, wavPath, stepTiming, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    zoki::audio::WavAudio wav;
    if (!zoki::audio::LoadWavFile(wavPath, wav, error)) {
      state.SkipWithError(("rendered sound: " + error).c_str());
      return;
    }
    spacing = {};
    if (!Measure(Onsets(wav), spacing, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["worst_smp"] = spacing.worst;
  state.counters["worst_ms"] = spacing.worst / kRate * 1000.0;
  state.counters["mean_smp"] = spacing.mean;
  state.counters["barline_smp"] = spacing.barLine;
}
BENCHMARK(BM_DrumTiming)
    ->ArgNames({"step_timing", "bank"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
