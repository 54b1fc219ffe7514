// The desktop binding's costs: a whole frame during a run drawn by SDL's software renderer at
// 1280×720 (the game's frame plus the picture), median over the frames measured; the steady
// frame's allocations; and the process's peak memory at the end. With a display (DISPLAY set,
// e.g. under Xvfb) the same in a real window, presented. bench/desktop_bench.sh runs these in
// fresh processes, so the peak memory is that of one run, and measures start-up too.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "app/runtime.hpp"
#include "game/game_manager.hpp"
#include "platform/engine/physics.hpp"
#include "platform/sdl/desktop_window.hpp"
#include "platform/sdl/offscreen_shot.hpp"
#include "platform/sdl/scene_renderer.hpp"
#include "platform/sdl/sdl_system.hpp"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

zoki::RuntimeConfig Config() {
  zoki::RuntimeConfig config;
  config.dataDir = (std::filesystem::temp_directory_path() / "zoki-sdl-bench").string();
  config.assetDir = ZOKI_BENCH_ASSET_DIR;
  config.seed = 7;
  return config;
}

// Leaves the title and starts a run that no contact ends: walkers come and go on the beat and
// the cells flash for as long as the benchmark lasts.
void StartEndlessRun(zoki::Runtime& rt) {
  rt.engine.screenWidth = kWidth;
  rt.engine.screenHeight = kHeight;
  rt.LoadScene(zoki::kGameSceneName);
  zoki::Scene& scene = *rt.engine.activeScene();
  auto& gm = *scene.Find("GameManager")->GetComponent<zoki::GameManager>();
  for (int i = 0; i < 30; ++i) rt.Frame(kDt);
  gm.TitleClick();
  for (int i = 0; i < 120; ++i) rt.Frame(kDt);
  gm.StartFunction();
  scene.Find("Zoki")->GetComponent<zoki::Collider2D>()->enabled = false;
  for (int i = 0; i < 300; ++i) rt.Frame(kDt);
}

void Report(benchmark::State& state, std::vector<double>& ns, std::uint64_t allocs, std::int64_t frames) {
  if (!ns.empty()) {
    std::nth_element(ns.begin(), ns.begin() + static_cast<std::ptrdiff_t>(ns.size() / 2), ns.end());
    state.counters["median_ns"] = ns[ns.size() / 2];
  }
  state.counters["allocs/frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
}

template <class Frame>
void Measure(benchmark::State& state, Frame&& frame) {
  std::vector<double> ns;
  ns.reserve(1 << 16);
  const std::uint64_t before = zoki::bench::AllocationCount();
  std::int64_t frames = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    frame();
    ns.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count());
    ++frames;
  }
  Report(state, ns, zoki::bench::AllocationCount() - before, frames);
}

// Each benchmark builds its game once and keeps it for the rest of the process: the benchmark
// library calls the function more than once, and a second game would only measure the
// allocator's leftovers in the peak memory.
struct SoftwareRig {
  zoki::Runtime rt{Config()};
  zoki::sdl::OffscreenShot shot{zoki::sdl::RendererConfig{ZOKI_BENCH_ASSET_DIR, ""}};
  std::string error;
  SoftwareRig() {
    rt.engine.draw = [this](zoki::Scene& scene) { shot.Render(scene, kWidth, kHeight, error); };
    StartEndlessRun(rt);
  }
};

void BM_SoftwareRunFrame1280x720(benchmark::State& state) {
  static SoftwareRig rig;
  if (!rig.error.empty()) state.SkipWithError(rig.error.c_str());
  Measure(state, [&] { rig.rt.Frame(kDt); });
}
BENCHMARK(BM_SoftwareRunFrame1280x720)->Unit(benchmark::kMicrosecond);

struct WindowRig {
  zoki::sdl::SdlSystem system{{.video = true, .audio = false}};
  std::string error;
  std::unique_ptr<zoki::sdl::DesktopWindow> window;
  std::unique_ptr<zoki::Runtime> rt;
  std::unique_ptr<zoki::sdl::SceneRenderer> renderer;
  WindowRig() {
    if (!system.ok()) {
      error = system.error();
      return;
    }
    window = zoki::sdl::DesktopWindow::Open({"zoki bench", kWidth, kHeight}, error);
    if (!window) return;
    rt = std::make_unique<zoki::Runtime>(Config());
    renderer = std::make_unique<zoki::sdl::SceneRenderer>(window->renderer(),
                                                          zoki::sdl::RendererConfig{ZOKI_BENCH_ASSET_DIR, ""});
    rt->engine.draw = [this](zoki::Scene& scene) {
      renderer->Draw(scene, rt->engine.screenWidth, rt->engine.screenHeight);
    };
    StartEndlessRun(*rt);
    window->ApplySize(rt->engine);
  }
};

// The window: events, frame, draw and present, without the loop's pacing (so no wait is counted).
void BM_WindowRunFrame1280x720(benchmark::State& state) {
  static WindowRig rig;
  if (!rig.rt) {
    state.SkipWithError(rig.error.c_str());
    for (auto _ : state) {
    }
    return;
  }
  Measure(state, [&] {
    rig.window->Pump(rig.rt->engine);
    rig.rt->Frame(kDt);
    rig.window->Present();
  });
}

// Registered only where there is a display to open a window on.
const bool kWindowRegistered = [] {
  const char* display = std::getenv("DISPLAY");
  if (display && *display) {
    benchmark::RegisterBenchmark("BM_WindowRunFrame1280x720", BM_WindowRunFrame1280x720)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(2.0);  // its first frames wait for the window to be mapped
  }
  return true;
}();

}  // namespace
