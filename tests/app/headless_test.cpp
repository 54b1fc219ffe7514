// The headless driver's interface: exit statuses, messages, and the state it prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/headless.hpp"
#include "app/state_json.hpp"
#include "platform/log.hpp"

namespace zoki {
namespace {

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("zoki-headless-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    previous = SetLogSink([this](LogLevel, std::string_view m) { log += std::string(m) + "\n"; });
  }
  void TearDown() override {
    SetLogSink(previous);
    std::filesystem::remove_all(dir);
  }
  /// Runs a script in a fresh runtime; returns the exit status and keeps standard output.
  int Run(const std::string& script) {
    RuntimeConfig config;
    config.dataDir = dir.string();
    config.assetDir = ZOKI_TEST_ASSET_DIR;
    Runtime runtime(config);
    std::FILE* out = std::tmpfile();
    HeadlessDriver driver(runtime, out);
    std::istringstream in(script);
    const int status = driver.Run(in, "test");
    std::rewind(out);
    output.clear();
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) output.append(buf, n);
    std::fclose(out);
    return status;
  }
  std::filesystem::path dir;
  std::string log;
  std::string output;
  LogSink previous;
};

TEST_F(HeadlessTest, BadLinesStopTheScriptWithStatusTwoAndNameTheLine) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"frame 0.1\nfly away\n", "line 2: unknown command"},
      {"frame\n", "line 1: usage: frame"},
      {"frame 0.1 -3\n", "line 1: usage: frame"},
      {"key sideways\n", "line 1: usage: key"},
      {"click NoSuchObject\n", "line 1: no scene object named"},
      {"call NoSuchOperation\n", "line 1: no operation"},
      {"frame 0.1\npref Lock_Hard int 2\n", "line 2: pref must come before the scene loads"},
      {"pref bad/key int 2\n", "line 1: \"bad/key\" is not a valid preference key"},
      {"pref Lock_Hard int two\n", "line 1: \"two\" is not a 32-bit integer"},
      {"# the rare draw asks for 1..100\ndraw 0\nframe 0.1\n", "line 3: forced draw 0 does not fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    log.clear();
    EXPECT_EQ(Run(c.script), 2);
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
  }
}

TEST_F(HeadlessTest, AFailedExpectGivesStatusOneAndTheScriptGoesOn) {
  EXPECT_EQ(Run("expect GameManager.Score 121\nexpect GameManager.BPM 120\nframe 0.3\nexpect GameManager.TitleHatFlag 1\n"), 1);
  EXPECT_NE(log.find("line 1: expect GameManager.Score: expected 121, got 120"), std::string::npos) << log;
  EXPECT_EQ(log.find("line 2"), std::string::npos);
  EXPECT_NE(output.find("cue 23 t=0.300000 vol=0.300"), std::string::npos) << output;
  EXPECT_EQ(Run("expect GameManager.NoSuchField 1\n"), 1);
  EXPECT_NE(log.find("nothing at that path"), std::string::npos);
}

TEST_F(HeadlessTest, PrefsBeforeTheLoadCountForStartUpAndArePersisted) {
  EXPECT_EQ(Run("pref SavedDifficulty int 2\npref SavedVolume float 0.5\nseed 7\n"
                "expect GameManager.Difficulty 2\nexpect GameManager.AudioVolume 0.5\n"
                "expect prefs.SavedDifficulty 2\nexpect objects.Zoki.active true\n"
                "expect objects.Gauge[5].sprite GaugeExtraSprite\nexpect GameManager.EnemyActive[9] 0\n"),
            0)
      << log;
  // The store outlives the run, in the data folder.
  EXPECT_EQ(Run("expect prefs.SavedDifficulty 2\n"), 0) << log;
}

TEST_F(HeadlessTest, PrintIsOneLineOfJsonWithEveryPartOfTheState) {
  ASSERT_EQ(Run("frame 0.5 2\nprint\n"), 0) << log;
  const std::size_t at = output.find("state ");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(output.back(), '\n');
  EXPECT_EQ(output.find('\n', at), output.size() - 1);  // a single line
  const Json state = Json::parse(output.substr(at + 6));
  EXPECT_DOUBLE_EQ(state["time"].get<double>(), 1.0);
  EXPECT_EQ(state["frame"], 2);
  EXPECT_EQ(state["GameManager"]["Score"], 120);
  EXPECT_EQ(state["GameManager"]["EnemyActive"].size(), 10u);
  EXPECT_TRUE(state["prefs"].is_object());
  EXPECT_EQ(state["objects"]["Box1"]["color"][3], 0.0);
  EXPECT_EQ(state["objects"]["GridImage"]["sprite"], "GridSprite[1]");
  EXPECT_EQ(state["objects"]["BPMText"]["text"], "120");
  EXPECT_EQ(state["objects"]["Title"]["active"], true);
  EXPECT_TRUE(state["walkers"].is_array());
}

TEST_F(HeadlessTest, SceneLoadsASceneByNameAndPrintNamesTheActiveOne) {
  // The first command that needs a scene loads "Game"; `scene` loads one by name, afresh: the
  // clock starts again and start-up runs again (the stored difficulty is read anew).
  EXPECT_EQ(Run("scene Game\nexpect scene Game\npref SavedDifficulty int 2\n"), 2) << log;
  EXPECT_NE(log.find("line 3: pref must come before the scene loads"), std::string::npos) << log;
  EXPECT_EQ(Run("frame 0.5 3\ncall TitleClick\nscene Game\nexpect frame 0\nexpect time 0\nexpect scene Game\n"
                "expect GameManager.TitleCallFlag 0\nprint\n"),
            0)
      << log;
  const Json state = Json::parse(output.substr(output.find("state ") + 6));
  EXPECT_EQ(state["scene"], "Game");
  struct Case {
    const char* script;
    const char* message;
  } bad[] = {
      {"scene\n", "line 1: usage: scene NAME"},
      {"scene Game Game\n", "line 1: usage: scene NAME"},
      {"frame 0.1\nscene Loginsignin\n", "line 2: no scene named \"Loginsignin\""},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.script);
    log.clear();
    EXPECT_EQ(Run(c.script), 2);
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
  }
}

TEST_F(HeadlessTest, ClickPressesWhatIsShownUnderTheObjectsCentre) {
  // The title covers the start button: a click there leaves the title instead.
  EXPECT_EQ(Run("frame 0.1\nclick StartButton\nframe 0.1\nexpect GameManager.TitleCallFlag 1\n"
                "expect GameManager.NowBeatFlag 0\nframe 0.1 60\nclick StartButton\nframe 0.1\n"
                "expect GameManager.NowBeatFlag 1\n"),
            0)
      << log;
}

}  // namespace
}  // namespace zoki
