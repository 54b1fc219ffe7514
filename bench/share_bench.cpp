// The score post's work on the frame thread, at the end of the frame it captures: the capture
// (the game scene drawn offscreen, as headless runs take it), the JPEG at quality 75, the
// Base64 and the form. The goal: all of it in under a frame's budget (16 ms) at 1280×720, so
// the press costs at most one late frame on the result screen.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/runtime.hpp"
#include "scratch_dir.hpp"
#include "platform/sdl/screen_pictures.hpp"
#include "platform/web/form.hpp"

namespace {

struct Game {
  Game() {
    zoki::RuntimeConfig config;
    config.dataDir = scratch.dir.string();
    config.assetDir = ZOKI_BENCH_ASSET_DIR;
    runtime = std::make_unique<zoki::Runtime>(config);
    runtime->engine.screenWidth = 1280.0f;
    runtime->engine.screenHeight = 720.0f;
    runtime->LoadScene("Game");
    for (int i = 0; i < 3; ++i) runtime->Frame(1.0f / 60.0f);
    capture = std::make_unique<zoki::sdl::OffscreenCapture>(runtime->engine,
                                                            zoki::sdl::RendererConfig{ZOKI_BENCH_ASSET_DIR, ""});
    // The first capture of a run also loads the pictures and the font (about 120 ms here):
    // measured are the presses after it.
    zoki::picture::Picture first;
    std::string error;
    capture->Capture(first, error);
  }
  zoki::bench::ScratchDir scratch{"share-bench"};
  std::unique_ptr<zoki::Runtime> runtime;
  std::unique_ptr<zoki::sdl::OffscreenCapture> capture;
};

void BM_ScorePostCapture(benchmark::State& state) {
  Game game;
  zoki::picture::Picture picture;
  std::string error;
  for (auto _ : state) {
    if (!game.capture->Capture(picture, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(picture.rgba.data());
  }
}
BENCHMARK(BM_ScorePostCapture)->Unit(benchmark::kMillisecond);

void BM_ScorePostJpegBase64Form(benchmark::State& state) {
  Game game;
  zoki::picture::Picture picture;
  std::string error;
  game.capture->Capture(picture, error);
  zoki::sdl::SdlJpegEncoder encoder;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string jpeg;
    if (!encoder.Encode(picture, 75, jpeg, error)) state.SkipWithError(error.c_str());
    const std::string form = zoki::web::FormEncode({{"image", zoki::web::Base64(jpeg)}, {"type", "base64"}});
    bytes = form.size();
    benchmark::DoNotOptimize(form.data());
  }
  state.counters["form_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ScorePostJpegBase64Form)->Unit(benchmark::kMillisecond);

}  // namespace
