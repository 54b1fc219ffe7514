// The headless driver's `print` (and each `expect`) builds the whole state as JSON: the cost of
// that with the game scene and a large store of 40,000 entries (legal, if far beyond what the
// game writes). Goal: well under 100 ms, growing in step with the number of entries.
#include <benchmark/benchmark.h>

#include <string>

#include "app/state_json.hpp"
#include "platform/services/null_services.hpp"
#include "platform/storage/pref_store.hpp"
#include "scenes/game_scene.hpp"
#include "scenes/scenes.hpp"

namespace {

void BM_PrintState(benchmark::State& state) {
  zoki::PrefStore prefs;
  for (std::int64_t n = 0; n < state.range(0); ++n) prefs.SetInt("Entry" + std::to_string(n), static_cast<std::int32_t>(n));
  zoki::NullServices null;
  zoki::Services services = null.services();
  services.prefs = &prefs;
  zoki::GameSettings settings;
  zoki::Engine engine;
  engine.SetServices(services);
  zoki::RegisterScenes(engine, settings);
  engine.LoadSceneNow(zoki::kGameSceneName);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = zoki::Dump(zoki::StateJson(engine));
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PrintState)->Arg(0)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
