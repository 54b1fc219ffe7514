// The frame driven from outside: a host's turns become game frames of the time between them,
// capped, once what the first frame shows is ready; a closed host ends the loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/run_loop.hpp"
#include "platform/log.hpp"

namespace zoki {
namespace {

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
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zoki-run-loop-test";
  std::filesystem::remove_all(dir);
  const LogSink previous = SetLogSink([](LogLevel, std::string_view) {});
  {
    RuntimeConfig config;
    config.dataDir = dir.string();
    config.assetDir = ZOKI_TEST_ASSET_DIR;
    Runtime runtime(config);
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
      EXPECT_NEAR(runtime.engine.time.time, t.gameTime, 1e-6);
    }
    EXPECT_EQ(host.pumps, 6);
  }
  SetLogSink(previous);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zoki
