// How loud is a run? The autoplay bot plays 32 bars with the shipped bank on the Runtime that
// `zoki --headless --audio-out` stands on, the sound is rendered to a WAV file exactly as
// `--audio-out` writes it, and the part from the start of the run to the end of its 32nd bar is
// measured. Everything sounds: drums, walker footfalls, the bot's moves, the milestone at 150.
//
// Arguments of each row: start (tempo 120, the default, which climbs past the milestone and
// brings the walkers in one by one; or 180, five walkers from the first bar and kinds of both
// halves of every pair) and volume in percent (100, the slider at full; 30, the default).
// Counters:
//   peak_dbfs, rms_dbfs  of the mix, both channels together
//   clipped              samples at full scale in the 16-bit file (goal: 0)
//   limited_pct          share of the run's frames on which the mixer's limiter was turning
//                        the sum down (it should only catch the rare pile-ups)
//   lr_diff_db           level of left minus right against the mix: how far apart the sides are
//                        (-inf when they are identical)
// Goal at volume 100: peak near -1 dBFS, 0 clipped; at 30 about 10 dB lower.
//
//   zoki_bench --benchmark_filter=SoundFigures --benchmark_counters_tabular=true
// Set ZOKI_SOUND_FIGURES_WAV=DIR to keep each row's WAV file there, to listen or look at it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "app/bot.hpp"
#include "app/runtime.hpp"
#include "game/game_manager.hpp"
#include "game/pref_keys.hpp"
#include "platform/audio/levels.hpp"
#include "platform/audio/wav.hpp"
#include "scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kBars = 32;
constexpr float kFrame = 1.0f / 60.0f;
constexpr double kRate = 48000.0;

using Scratch = zoki::bench::ScratchDir;

struct Run {
  std::int64_t firstFrame = 0;  // of the WAV file: the run's start
  std::int64_t lastFrame = 0;   // the end of its last bar
  std::int64_t limitedFrames = 0;
};

bool PlayRun(const Scratch& scratch, int start, float volume, const std::string& wavPath, Run& run, std::string& error) {
  zoki::RuntimeConfig config;
  config.dataDir = (scratch.dir / "data").string();
  config.assetDir = ZOKI_BENCH_ASSET_DIR;
  config.audioOut = wavPath;
  config.seed = 1;
  std::error_code ec;
  fs::remove_all(config.dataDir, ec);
  zoki::Runtime rt(config);
  namespace prefs = zoki::prefs;
  rt.prefs.SetFloat(prefs::kSavedVolume.key, volume);
  for (const prefs::IntKey& key : {prefs::kSavedBpmEasy, prefs::kSavedBpmNormal, prefs::kSavedBpmHard}) rt.prefs.SetInt(key.key, start);
  if (!rt.LoadScene(zoki::kGameSceneName)) {
    error = "the game scene did not load";
    return false;
  }
  zoki::AutoPlayer player(rt.engine, zoki::BotConfig{}, kBars * 4);
  std::int64_t limitedBefore = 0;
  std::int32_t lastScore = -1;
  bool started = false;
  for (int frame = 0; frame < 60 * 60 * 10; ++frame) {
    player.BeforeFrame();
    rt.Frame(kFrame);
    (void)player.AfterFrame();
    if (!started && player.playing()) {
      auto* gm = rt.engine.activeScene()->Find("GameManager")->GetComponent<zoki::GameManager>();
      started = true;
      lastScore = gm->Score + kBars;
      run.firstFrame = std::llround(rt.audio.Clock() * kRate);
      limitedBefore = rt.mixer.LimitedFrames();
    }
    if (started) {
      auto* gm = rt.engine.activeScene()->Find("GameManager")->GetComponent<zoki::GameManager>();
      if (!player.playing()) {
        error = "the bot was caught before the end of bar " + std::to_string(kBars);
        return false;
      }
      if (gm->Score >= lastScore) {
        run.lastFrame = std::llround(rt.audio.Clock() * kRate);
        for (int i = 0; i < 30; ++i) rt.Frame(kFrame);  // the last hits are scheduled ahead of the clock
        rt.Finish();
        run.limitedFrames = rt.mixer.LimitedFrames() - limitedBefore;
        return true;
      }
    }
  }
  error = "the run never reached its last bar";
  return false;
}

void BM_SoundFigures(benchmark::State& state) {
  const int start = static_cast<int>(state.range(0));
  const float volume = static_cast<float>(state.range(1)) / 100.0f;
  Scratch scratch("sound-figures");
  const std::string wavPath = (scratch.dir / "run.wav").string();
  Run run;
  zoki::audio::Level mix;
  zoki::audio::Level left;
  zoki::audio::Level right;
  double difference = 0.0;
  std::string error;
  for (auto _ : state) {
    if (!PlayRun(scratch, start, volume, wavPath, run, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::vector<std::uint8_t> bytes;
    if (!zoki::audio::ReadFileBytes(wavPath, zoki::audio::kMaxWavFileBytes, bytes, error)) {
      state.SkipWithError(("rendered sound: " + error).c_str());
      return;
    }
    // The 16-bit samples as written, after the 44-byte header: clipping shows there.
    std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[44 + 2 * i] | (bytes[45 + 2 * i] << 8)));
    }
    const auto first = static_cast<std::size_t>(2 * run.firstFrame);
    const auto last = std::min(samples.size(), static_cast<std::size_t>(2 * run.lastFrame));
    const std::span<const std::int16_t> played(samples.data() + first, last - first);
    mix = zoki::audio::MeasureLevel(played);
    std::vector<std::int16_t> l;
    std::vector<std::int16_t> r;
    std::vector<float> side;
    for (std::size_t i = 0; i + 1 < played.size(); i += 2) {
      l.push_back(played[i]);
      r.push_back(played[i + 1]);
      side.push_back(static_cast<float>(played[i] - played[i + 1]) / 32768.0f);
    }
    left = zoki::audio::MeasureLevel(l);
    right = zoki::audio::MeasureLevel(r);
    difference = zoki::audio::MeasureLevel(side).rms;
    if (const char* keep = std::getenv("ZOKI_SOUND_FIGURES_WAV")) {
      const fs::path target = fs::path(keep) / ("run-start" + std::to_string(start) + "-volume" + std::to_string(state.range(1)) + ".wav");
      fs::copy_file(wavPath, target, fs::copy_options::overwrite_existing);
    }
  }
  state.counters["peak_dbfs"] = zoki::audio::Dbfs(mix.peak);
  state.counters["rms_dbfs"] = zoki::audio::Dbfs(mix.rms);
  state.counters["clipped"] = static_cast<double>(mix.clipped);
  state.counters["limited_pct"] = 100.0 * static_cast<double>(run.limitedFrames) / static_cast<double>(run.lastFrame - run.firstFrame);
  state.counters["left_rms_dbfs"] = zoki::audio::Dbfs(left.rms);
  state.counters["right_rms_dbfs"] = zoki::audio::Dbfs(right.rms);
  state.counters["lr_diff_db"] = zoki::audio::Dbfs(difference) - zoki::audio::Dbfs(mix.rms);
  state.counters["seconds"] = static_cast<double>(run.lastFrame - run.firstFrame) / kRate;
}
BENCHMARK(BM_SoundFigures)
    ->ArgNames({"start", "volume"})
    ->Args({120, 100})
    ->Args({180, 100})
    ->Args({120, 30})
    ->Args({180, 30})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
