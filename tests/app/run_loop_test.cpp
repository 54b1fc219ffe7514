// The frame driven from outside: a host's turns become game frames of the time between them,
// capped, once what the first frame shows is ready; a closed host ends the loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app/run_loop.hpp"
#include "platform/log.hpp"

namespace zoki {
namespace {

RuntimeConfig ConfigIn(const std::filesystem::path& dir) {
  RuntimeConfig config;
  config.dataDir = dir.string();
  config.assetDir = ZOKI_TEST_ASSET_DIR;
  return config;
}

class FakeHost final : public RunLoop::Host {
 public:
  bool Pump(Engine&) override {
    ++pumps;
    return open;
  }
  void Present() override { ++presents; }
  bool open = true;
  int pumps = 0;
  int presents = 0;
};

TEST(RunLoopTest, TurnsBecomeFramesOfTheTimeBetweenThemOnceTheFirstFrameIsReady) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zoki-run-loop-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const LogSink previous = SetLogSink([](LogLevel, std::string_view) {});
  {
    Runtime runtime(ConfigIn(dir));
    ASSERT_TRUE(runtime.LoadScene("Game"));
    FakeHost host;
    bool ready = false;
    RunLoop loop(runtime, host, [&ready] { return ready; });
    struct Turn {
      double now;
      bool ready;
      bool open;
      bool goesOn;
      long frames;      // frames run after the turn
      double gameTime;  // the scene clock after it
    } turns[] = {
        {10.00, false, true, true, 0, 0.0},   // preparing: no frame, the clock stands
        {10.50, false, true, true, 0, 0.0},
        {11.00, true, true, true, 1, 0.0},    // the first frame starts from here
        {11.02, true, true, true, 2, 0.02},
        {13.02, true, true, true, 3, 0.27},   // a stall counts as one frame of 0.25 s
        {13.03, true, false, false, 3, 0.27}, // closed: no frame
    };
    for (const Turn& t : turns) {
      SCOPED_TRACE(t.now);
      ready = t.ready;
      host.open = t.open;
      EXPECT_EQ(loop.Frame(t.now), t.goesOn);
      EXPECT_EQ(loop.frames(), t.frames);
      EXPECT_EQ(host.presents, t.frames);
      // Frame times on the grid of 1/65536 s: the clock within one step of the host's.
      EXPECT_NEAR(runtime.engine.time.time, t.gameTime, 1.0 / RunLoop::kTimeGrid);
    }
    EXPECT_EQ(host.pumps, 6);
  }
  SetLogSink(previous);
  std::filesystem::remove_all(dir);
}

TEST(RunLoopTest, AHostThatKeepsItsPaceGivesTheSameFrameTimeAndTheClockNeverStraysFar) {
  const auto dir = std::filesystem::temp_directory_path() / ("zoki-run-loop-pace-" + std::to_string(::getpid()));
  const LogSink previous = SetLogSink([](LogLevel, std::string_view) {});
  {
    Runtime runtime(ConfigIn(dir));
    ASSERT_TRUE(runtime.LoadScene("Game"));
    FakeHost host;
    RunLoop loop(runtime, host);
    // 60 turns a second with up to ±0.7 ms of jitter, then a display at 50 Hz.
    double now = 100.0;
    std::uint32_t noise = 7;
    loop.Frame(now);
    int changes = 0;
    float last = -1.0f;
    for (int i = 0; i < 1200; ++i) {
      noise = noise * 1103515245u + 12345u;
      const double jitter = (static_cast<double>((noise >> 16) % 1401) - 700.0) * 1e-6;
      now += (i < 600 ? 1.0 / 60.0 : 1.0 / 50.0) + (i % 2 == 0 ? jitter : -jitter);
      loop.Frame(now);
      if (runtime.engine.time.deltaTime != last) ++changes;
      last = runtime.engine.time.deltaTime;
      EXPECT_LE(std::abs(runtime.engine.time.time - (now - 100.0)), RunLoop::kSteadySlack + 1e-6) << i;
    }
    EXPECT_LE(changes, 240) << "most frames keep the time of the frame before";
  }
  SetLogSink(previous);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zoki
