// What proving a score costs the server: verifying the replay of a long run played by the bot
// (1,340 bars from 120 BPM; at high tempos steps come faster than frames, so it lasts far longer
// than ten minutes) on one core, and that cost for ten minutes of play at 60 frames a second
// (36,000 frames), against the goal of 50 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app/bot.hpp"
#include "game/game_manager.hpp"
#include "platform/engine/engine.hpp"
#include "platform/services/null_services.hpp"
#include "replay/recorder.hpp"
#include "replay/verify.hpp"
#include "scenes/game_scene.hpp"
#include "scenes/scenes.hpp"

namespace {

// A run played by the bot, recorded as the game records it: the title, the start, ten minutes
// of play, the result.
const std::string& TenMinuteRun() {
  static const std::string bytes = [] {
    zoki::NullServices null;
    zoki::GameSettings settings;
    zoki::Engine engine;
    zoki::replay::Recorder recorder(engine, "");
    std::string out;
    recorder.onFinished = [&out](const zoki::replay::Replay& r, bool) { out = zoki::replay::Encode(r); };
    zoki::Services services = null.services();
    services.runs = &recorder;
    engine.SetServices(services);
    engine.tap = &recorder;
    engine.random.Seed(3);
    zoki::RegisterScenes(engine, settings);
    engine.LoadSceneNow(zoki::kGameSceneName);
    zoki::BotConfig bot;
    bot.seed = 3;
    zoki::AutoPlayer player(engine, bot, 1340);
    for (int frame = 0; out.empty() && frame < 200000; ++frame) {
      player.BeforeFrame();
      engine.RunFrame(1.0f / 60.0f);
      (void)player.AfterFrame();
    }
    engine.UnloadScene();
    return out;
  }();
  return bytes;
}

void BM_VerifyTenMinuteRun(benchmark::State& state) {
  const std::string& run = TenMinuteRun();
  zoki::replay::Verdict v;
  std::chrono::duration<double> spent{0};
  std::int64_t runs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    v = zoki::replay::VerifyReplay(run);
    spent += std::chrono::steady_clock::now() - start;
    ++runs;
    benchmark::DoNotOptimize(v.result);
  }
  std::string error;
  const auto replay = zoki::replay::Decode(run, error);
  const double frames = replay ? static_cast<double>(replay->FrameCount()) : 1.0;
  state.counters["frames"] = frames;
  state.counters["ms_per_10_min"] = runs ? spent.count() * 1000.0 / static_cast<double>(runs) * 36000.0 / frames : 0.0;
  state.counters["file_KiB"] = static_cast<double>(run.size()) / 1024.0;
  state.counters["result"] = v.played ? v.result : -1;
}
BENCHMARK(BM_VerifyTenMinuteRun)->Unit(benchmark::kMillisecond);

}  // namespace
