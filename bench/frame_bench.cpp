// The cost of one frame of the game scene, on the title and during a run, and the heap
// allocations per frame in steady state.
#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"
#include "game/game_manager.hpp"
#include "platform/storage/pref_store.hpp"
#include "platform/services/null_services.hpp"
#include "scenes/game_scene.hpp"
#include "scenes/scenes.hpp"

namespace {

struct Game {
  zoki::PrefStore prefs;
  zoki::NullServices null;
  zoki::GameSettings settings;
  zoki::Engine engine;
  Game() {
    zoki::Services services = null.services();
    services.prefs = &prefs;
    engine.SetServices(services);
    zoki::RegisterScenes(engine, settings);
    engine.LoadSceneNow(zoki::kGameSceneName);
  }
  zoki::GameManager& gm() { return *engine.activeScene()->Find("GameManager")->GetComponent<zoki::GameManager>(); }
};

constexpr float kDt = 1.0f / 60.0f;

void Measure(benchmark::State& state, Game& game) {
  const std::uint64_t before = zoki::bench::AllocationCount();
  std::int64_t frames = 0;
  for (auto _ : state) {
    game.engine.RunFrame(kDt);
    ++frames;
  }
  const auto allocs = static_cast<double>(zoki::bench::AllocationCount() - before);
  state.counters["allocs/frame"] = frames ? allocs / static_cast<double>(frames) : 0.0;
}

void BM_FrameTitle(benchmark::State& state) {
  Game game;
  for (int i = 0; i < 120; ++i) game.engine.RunFrame(kDt);  // warm up: bank load, pools
  Measure(state, game);
}
BENCHMARK(BM_FrameTitle);

// A run in which the figure cannot be touched: walkers come and go on the beat, and the flashes
// run, for as long as the benchmark lasts.
void BM_FrameRun(benchmark::State& state) {
  Game game;
  zoki::GameManager& gm = game.gm();
  gm.TitleClick();
  for (int i = 0; i < 120; ++i) game.engine.RunFrame(kDt);
  gm.StartFunction();
  game.engine.activeScene()->Find("Zoki")->SetActive(false);  // no contact ends this run
  for (int i = 0; i < 600; ++i) game.engine.RunFrame(kDt);
  Measure(state, game);
}
BENCHMARK(BM_FrameRun);

}  // namespace
