// The game on screens of other shapes, through the headless driver: a resize during a run moves
// pictures and buttons only, the arrows and side buttons of a wide screen move out with its
// edges while the board stays, and a portrait screen gets its own layout.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/headless.hpp"
#include "platform/log.hpp"
#include "ui/screen_layout.hpp"

namespace zoki {
namespace {

struct Ran {
  std::string cues;  // every cue line
  nlohmann::json state;  // the last printed state
};

Ran Play(const std::string& script, const std::string& screen = "") {
  // A folder of this process and test of its own: ctest runs the tests side by side.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("zoki-screen-fit-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(dir);
  const LogSink previous = SetLogSink([](LogLevel, std::string_view) {});
  Ran ran;
  {
    RuntimeConfig config;
    config.dataDir = dir.string();
    config.assetDir = ZOKI_TEST_ASSET_DIR;
    Runtime runtime(config);
    std::FILE* out = std::tmpfile();
    HeadlessDriver driver(runtime, out);
    std::istringstream in((screen.empty() ? "" : "screen " + screen + "\n") + script);
    EXPECT_EQ(driver.Run(in, "test"), 0);
    std::rewind(out);
    char buf[1 << 16];
    std::string line;
    while (std::fgets(buf, sizeof buf, out)) {
      line = buf;
      if (line.rfind("cue ", 0) == 0) ran.cues += line;
      if (line.rfind("state ", 0) == 0) ran.state = nlohmann::json::parse(line.substr(6));
    }
    std::fclose(out);
  }
  SetLogSink(previous);
  std::filesystem::remove_all(dir);
  return ran;
}

float X(const Ran& r, const char* object) { return r.state["objects"][object]["position"][0].get<float>(); }

// A run with moves and walkers, long enough for several bars.
const std::string kRun =
    "seed 7\ndraw 50\nframe 0.0166667 30\ncall TitleClick\nframe 0.0166667 120\ncall StartFunction\n"
    "frame 0.0166667 100\nkey up\nframe 0.0166667 100\n@1\nkey down\nframe 0.0166667 100\n@2\nkey left\n"
    "frame 0.0166667 150\nprint\n";

std::string With(const std::string& a, const std::string& b) {
  std::string s = kRun;
  s.replace(s.find("@1"), 2, a);
  s.replace(s.find("@2"), 2, b);
  return s;
}

TEST(ScreenFitTest, TurningTheScreenDuringARunChangesNothingOfTheRun) {
  const Ran steady = Play(With("", ""));
  const Ran turned = Play(With("screen 390x844", "screen 2340x1080"));
  ASSERT_FALSE(steady.cues.empty());
  EXPECT_EQ(turned.cues, steady.cues);
  EXPECT_EQ(turned.state["GameManager"], steady.state["GameManager"]);
  EXPECT_EQ(turned.state["walkers"], steady.state["walkers"]);
}

TEST(ScreenFitTest, OnAWideScreenTheSidesMoveOutAndTheBoardStays) {
  const std::string script = "frame 0.0166667 30\ncall TitleClick\nframe 0.0166667 120\ncall StartFunction\nframe 0.0166667 2\nprint\n";
  const Ran normal = Play(script, "1920x1080");
  const Ran wide = Play(script, "2340x1080");
  // 2340x1080 shows 21.67 units across where 16:9 shows 17.78: each side 1.94 more.
  const float extra = (10.0f * 2340.0f / 1080.0f - 10.0f * 16.0f / 9.0f) / 2.0f;
  const struct {
    const char* object;
    float shift;
  } cases[] = {{"GameGroup", 0.0f},     {"RightButton_R", extra}, {"LeftButton_R", extra}, {"Hardobj", extra},
               {"BPMText", -extra},     {"RightHandImage", extra}, {"StartButton", 0.0f}};
  for (const auto& c : cases) EXPECT_NEAR(X(wide, c.object) - X(normal, c.object), c.shift, 1e-4f) << c.object;
  EXPECT_NEAR(X(normal, "Hardobj"), 7.36f, 1e-5f);  // the hand layout's own place at 16:9
}

TEST(ScreenFitTest, TheBannerStaysAtTheTopOfTheScreenAcrossATurn) {
  const Ran turned = Play("frame 0.0166667 60\nscreen 1280x720\nframe 0.0166667 2\nprint\n", "390x844");
  const auto& banner = turned.state["objects"]["AdBanner"];
  ASSERT_TRUE(banner.is_object());
  // 50 of 720 design pixels high, its top at the top of the 10-unit view.
  EXPECT_NEAR(banner["position"][1].get<float>(), 5.0f - 0.5f * 50.0f * 10.0f / 720.0f, 1e-4f);
  EXPECT_NEAR(banner["position"][0].get<float>(), 0.0f, 1e-5f);
}

TEST(ScreenFitTest, PortraitPutsTheBoardAcrossTheTopAndTheArrowsUnderIt) {
  const std::string script = "frame 0.0166667 30\ncall TitleClick\nframe 0.0166667 120\ncall StartFunction\nframe 0.0166667 2\nprint\n";
  const Ran tall = Play(script, "390x844");
  auto y = [&](const char* o) { return tall.state["objects"][o]["position"][1].get<float>(); };
  EXPECT_NEAR(X(tall, "GameGroup"), 0.0f, 1e-5f);
  EXPECT_GT(y("GameGroup"), 0.0f);
  for (const char* arrow : {"UpButton_R", "DownButton_R", "LeftButton_R", "RightButton_R"}) {
    EXPECT_LT(y(arrow), y("GameGroup") - 2.5f) << arrow;  // below the board's bottom edge
    EXPECT_GT(X(tall, arrow), -4.5f);
  }
  // The camera shows the 9 units of the portrait frame across.
  EXPECT_NEAR(ScreenLayout::CameraSize(390, 844, 5.0f), 9.0f * 844.0f / 390.0f / 2.0f, 1e-4f);
  EXPECT_NEAR(ScreenLayout::CameraSize(768, 1024, 5.0f), 8.0f, 1e-4f);  // a less tall one keeps 16 high
  EXPECT_NEAR(ScreenLayout::CameraSize(1024, 768, 5.0f), 5.0f * 4.0f / 3.0f, 1e-4f);
}

}  // namespace
}  // namespace zoki
