// The frame cost of a run with five walkers stepping and flashing, and the heap allocations per
// frame, told apart for frames that create a walker (a replacement or a summons) and the rest.
// Also the cost of one decision of the autoplay bot.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "alloc_counter.hpp"
#include "app/bot.hpp"
#include "game/game_manager.hpp"
#include "game/zoki.hpp"
#include "platform/storage/pref_store.hpp"
#include "platform/services/null_services.hpp"
#include "scenes/game_scene.hpp"
#include "scenes/scenes.hpp"

namespace {

constexpr float kDt = 1.0f / 60.0f;

// A run started at 140 BPM on Normal, so five walkers are on the board from the first bars.
struct BoardRun {
  zoki::PrefStore prefs;
  zoki::NullServices null;
  zoki::GameSettings settings;
  zoki::Engine engine;
  zoki::GameManager* gm = nullptr;

  BoardRun() {
    zoki::Services services = null.services();
    services.prefs = &prefs;
    engine.SetServices(services);
    prefs.SetInt("SavedDifficulty", 1);
    prefs.SetInt("SavedBPM_Normal", 140);
    zoki::RegisterScenes(engine, settings);
    engine.LoadSceneNow(zoki::kGameSceneName);
    gm = engine.activeScene()->Find("GameManager")->GetComponent<zoki::GameManager>();
    gm->TitleClick();
    for (int i = 0; i < 120; ++i) engine.RunFrame(kDt);
    gm->StartFunction();
    // Out of harm: the figure ignores contacts, so walkers may cross its cell and the run goes
    // on for as long as the benchmark lasts.
    gm->Zoki->GetComponent<zoki::Zoki>()->HitFlag = 1;
    for (int i = 0; i < 600; ++i) Frame();
  }
  void Frame() {
    engine.RunFrame(kDt);
    // Keep the tempo in the range of ordinary play rather than let it climb for ever.
    if (gm->BPM >= 200.0f) {
      gm->BPM -= 50.0f;
      gm->Score -= 50;
    }
  }
  /// The newest walker's creation number.
  std::uint64_t NewestWalker() const {
    std::uint64_t newest = 0;
    for (const zoki::GameObject* o : gm->EnemyRepopPoint->children()) newest = std::max(newest, o->order());
    return newest;
  }
};

void BM_BoardRunFiveWalkers(benchmark::State& state) {
  BoardRun run;
  std::vector<double> ns;
  ns.reserve(1 << 20);
  std::int64_t frames = 0, allocFrames = 0, spawnFrames = 0, allocFramesWithoutSpawn = 0;
  std::uint64_t allocs = 0, walkers = 0;
  std::uint64_t newest = run.NewestWalker();
  for (auto _ : state) {
    const std::uint64_t before = zoki::bench::AllocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    run.Frame();
    const auto t1 = std::chrono::steady_clock::now();
    const std::uint64_t made = zoki::bench::AllocationCount() - before;
    if (ns.size() < ns.capacity()) ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    const std::uint64_t now = run.NewestWalker();
    const bool spawned = now > newest;
    newest = std::max(newest, now);
    ++frames;
    allocs += made;
    walkers += run.gm->EnemyRepopPoint->children().size();
    spawnFrames += spawned ? 1 : 0;
    allocFrames += made ? 1 : 0;
    allocFramesWithoutSpawn += (made && !spawned) ? 1 : 0;
  }
  if (!ns.empty()) {
    std::nth_element(ns.begin(), ns.begin() + static_cast<std::ptrdiff_t>(ns.size() / 2), ns.end());
    state.counters["median_ns"] = ns[ns.size() / 2];
  }
  const auto perFrame = [&](double v) { return frames ? v / static_cast<double>(frames) : 0.0; };
  state.counters["allocs/frame"] = perFrame(static_cast<double>(allocs));
  state.counters["walkers"] = perFrame(static_cast<double>(walkers));
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["spawn_frames"] = static_cast<double>(spawnFrames);
  state.counters["alloc_frames"] = static_cast<double>(allocFrames);
  state.counters["alloc_frames_no_spawn"] = static_cast<double>(allocFramesWithoutSpawn);
}
BENCHMARK(BM_BoardRunFiveWalkers)->MinTime(2.0);

// One decision of the bot: the forecast of every walker and the search over the coming steps.
void BM_BotDecision(benchmark::State& state) {
  BoardRun run;
  zoki::Bot bot;
  for (auto _ : state) {
    bot.NewRun();  // decide again for the same step
    benchmark::DoNotOptimize(bot.Decide(*run.gm));
  }
}
BENCHMARK(BM_BotDecision);

}  // namespace
