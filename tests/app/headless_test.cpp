// The headless driver's interface: exit statuses, messages, and the state it prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless.hpp"
#include "app/state_json.hpp"
#include "platform/log.hpp"

namespace zoki {
namespace {

// Each test gets its own data folder, and Run starts a new runtime on it every time. Preferences
// therefore carry over between the runs of one test, while scene, clock and objects do not.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name keeps tests in parallel processes out of each other's folders. GoogleTest's
    // seed is 0 unless shuffling is on, so the same path comes back on the next run and has to be
    // emptied first.
    dir = std::filesystem::temp_directory_path() /
          ("zoki-headless-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    // Lines pile up over several runs, since Run clears `output` but not `log`. A test that must
    // tell its runs apart clears the log itself.
    previous = SetLogSink([this](LogLevel, std::string_view m) { log += std::string(m) + "\n"; });
  }
  void TearDown() override {
    // The sink writes into this fixture, so the earlier one goes back before the fixture is
    // destroyed.
    SetLogSink(previous);
    std::filesystem::remove_all(dir);
  }
  /// Runs a script in a fresh runtime; returns the exit status and keeps standard output.
  int Run(const std::string& script) {
    // Only the two folders are set here; other fields of `config` keep what the test wrote before
    // the call.
    config.dataDir = dir.string();
    config.assetDir = ZOKI_TEST_ASSET_DIR;
    Runtime runtime(config);
    std::FILE* out = std::tmpfile();
    HeadlessDriver driver(runtime, out);
    std::istringstream in(script);
    const int status = driver.Run(in, "test");
    // The driver wrote through the same stream, so it is rewound before reading. Appending by byte
    // count keeps zero bytes as well.
    std::rewind(out);
    output.clear();
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) output.append(buf, n);
    std::fclose(out);
    return status;
  }
  /// What the next Run starts from; the data folder and the assets are set by Run.
  RuntimeConfig config;
  std::filesystem::path dir;
  std::string log;
  std::string output;
  LogSink previous;
};

// Status 2 means that the script itself was at fault and stopped, while status 1 means that it ran
// and an expectation failed. Several checks below rest on this difference.
TEST_F(HeadlessTest, BadLinesStopTheScriptWithStatusTwoAndNameTheLine) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"frame 0.1\nfly away\n", "line 2: unknown command"},
      {"frame\n", "line 1: usage: frame"},
      {"frame 0.1 -3\n", "line 1: usage: frame"},
      {"frame 0x10\n", "line 1: usage: frame"},
      {"frame 0.1\nexpect GameManager.Score \"a\xff\xfe\"\n", "line 2: the line is not valid UTF-8 text"},
      {"expect objects.Bad\xc3.active true\n", "line 1: the line is not valid UTF-8 text"},
      {"click Box\xe2\x82\n", "line 1: the line is not valid UTF-8 text"},
      {"frame inf\n", "line 1: usage: frame"},
      {"key sideways\n", "line 1: usage: key"},
      {"click NoSuchObject\n", "line 1: no scene object named"},
      {"call NoSuchOperation\n", "line 1: no operation"},
      {"frame 0.1\npref Lock_Hard int 2\n", "line 2: pref must come before the scene loads"},
      {"pref bad/key int 2\n", "line 1: \"bad/key\" is not a valid preference key"},
      {"pref Lock_Hard int two\n", "line 1: \"two\" is not a 32-bit integer"},
      {"# the rare draw asks for 1..100\ndraw 0\nframe 0.1\n", "line 3: forced draw 0 does not fit"},
  };
  // Repeats the opening text `depth` times and then the closing text as often: depth 2 with
  // brackets gives "[[]]".
  const auto nested = [](std::size_t depth, const char* open, const char* close) {
    std::string v;
    for (std::size_t i = 0; i < depth; ++i) v += open;
    for (std::size_t i = 0; i < depth; ++i) v += close;
    return v;
  };
  // Deep values are refused before they are read; brackets inside a string are only text.
  const std::string deep[] = {"expect GameManager.Score " + nested(100000, "[", "]") + "\n",
                              "expect GameManager.Score " + nested(65, "{\"a\":", "}") + "\n"};
  // The object case goes one level over the limit of 64, and the array case far beyond it, where a
  // recursive reader could run out of stack.
  for (const std::string& script : deep) {
    log.clear();
    EXPECT_EQ(Run(script), 2);
    EXPECT_NE(log.find("line 1: expect: the value nests arrays and objects deeper than 64 levels"), std::string::npos)
        << log.substr(0, 300);
  }
  // 1e-320 is below the smallest normal double but still above zero, so it must be accepted and
  // count as a frame.
  EXPECT_EQ(Run("frame 1e-320\nexpect frame 1\n"), 0) << log;  // a tiny step is a step
  // Exactly 64 levels are still read, so the value is merely unequal to the score: status 1, not
  // 2. The next line shows that 100 brackets inside a string do not count as depth.
  EXPECT_EQ(Run("expect GameManager.Score " + nested(64, "[", "]") + "\n"), 1);
  EXPECT_EQ(Run("expect objects.BPMText.text \"" + nested(100, "[", "]") + "\"\n"), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    log.clear();
    EXPECT_EQ(Run(c.script), 2);
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
  }
}

TEST_F(HeadlessTest, TheStateAlwaysPrintsEvenWithTextThatIsNotUtf8) {
  // Settings and scripts refuse such text where it enters (a line that is not UTF-8 is a bad
  // line, above); should any still reach the state, it prints.
  config.settings.interstitialUnit = "bad\xff\xfeunit";
  // Status 1 is wanted here: the last line compares the unit with 1 on purpose, so that the bad
  // text also passes through the failure message.
  ASSERT_EQ(Run("frame 0.1\nprint\nexpect ads[0].unit 1\n"), 1) << log;
  const Json state = Json::parse(output.substr(output.find("state ") + 6));
  // Each of the two invalid bytes becomes one U+FFFD, which is EF BF BD in UTF-8; the valid text
  // around them stays.
  EXPECT_EQ(state["ads"][0]["unit"], "bad\xef\xbf\xbd\xef\xbf\xbdunit");
  EXPECT_NE(log.find("expected 1, got \"bad\xef\xbf\xbd"), std::string::npos) << log;
}

TEST_F(HeadlessTest, AFailedExpectGivesStatusOneAndTheScriptGoesOn) {
  // Only the first expectation is wrong. The hat flag and the cue at 0.3 s come from a frame after
  // it, which proves that the script went on.
  EXPECT_EQ(Run("expect GameManager.Score 121\nexpect GameManager.BPM 120\nframe 0.3\nexpect GameManager.TitleHatFlag 1\n"), 1);
  EXPECT_NE(log.find("line 1: expect GameManager.Score: expected 121, got 120"), std::string::npos) << log;
  EXPECT_EQ(log.find("line 2"), std::string::npos);
  EXPECT_NE(output.find("cue 23 t=0.300000 vol=0.300"), std::string::npos) << output;
  // An unknown field counts as a failed expectation, with status 1, and not as a bad line.
  EXPECT_EQ(Run("expect GameManager.NoSuchField 1\n"), 1);
  EXPECT_NE(log.find("nothing at that path"), std::string::npos);
}

TEST_F(HeadlessTest, PrefsBeforeTheLoadCountForStartUpAndArePersisted) {
  // The first expect loads the scene, so start-up already finds the stored values. The second run
  // below has no pref line, so its 2 can come only from the data folder.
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
  ASSERT_EQ(Run("pref Zed int 2\npref Alpha float 0.5\nframe 0.5 2\nprint\n"), 0) << log;
  const std::size_t at = output.find("state ");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(output.back(), '\n');
  // The first line break after "state " must be the very last character, which rules out indented
  // JSON and output after it.
  EXPECT_EQ(output.find('\n', at), output.size() - 1);  // a single line
  const Json state = Json::parse(output.substr(at + 6));
  // Two frames of 0.5 s: the clock stands at 1.0 and the frame count at 2.
  EXPECT_DOUBLE_EQ(state["time"].get<double>(), 1.0);
  EXPECT_EQ(state["frame"], 2);
  EXPECT_EQ(state["GameManager"]["Score"], 120);
  EXPECT_EQ(state["GameManager"]["EnemyActive"].size(), 10u);
  EXPECT_EQ(state["prefs"]["Zed"], 2);
  EXPECT_EQ(state["prefs"]["Alpha"], 0.5);
  // Zed is written before Alpha in the script, so plain insertion order would fail the check.
  std::vector<std::string> keys;
  for (const auto& [key, value] : state["prefs"].items()) keys.push_back(key);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << state["prefs"];  // the store's order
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
  // An explicit `scene` closes the time for preferences just as the implicit load does.
  EXPECT_NE(log.find("line 3: pref must come before the scene loads"), std::string::npos) << log;
  // Three frames and a title click change the clock, the frame count and TitleCallFlag first, so
  // the zeros expected afterwards can come only from a fresh load.
  EXPECT_EQ(Run("frame 0.5 3\ncall TitleClick\nscene Game\nexpect frame 0\nexpect time 0\nexpect scene Game\n"
                "expect GameManager.TitleCallFlag 0\nprint\n"),
            0)
      << log;
  const Json state = Json::parse(output.substr(output.find("state ") + 6));
  EXPECT_EQ(state["scene"], "Game");
  // Neither screen needs the game scene to be loaded before it.
  EXPECT_EQ(Run("scene Loginsignin\nexpect scene Loginsignin\nscene LogOut\nexpect scene LogOut\n"), 0) << log;
  struct Case {
    const char* script;
    const char* message;
  } bad[] = {
      {"scene\n", "line 1: usage: scene NAME"},
      {"scene Game Game\n", "line 1: usage: scene NAME"},
      {"frame 0.1\nscene Lobby\n", "line 2: no scene named \"Lobby\""},
      {"type StartButton hello\n", "line 1: no text field on a scene object named \"StartButton\""},
      {"scene Loginsignin\ntype UserName\n", "line 2: usage: type OBJECT TEXT"},
      {"scene Loginsignin\ntype Nowhere x\n", "line 2: no text field on a scene object named \"Nowhere\""},
  };
  // A wrong scene name, a missing argument and a target without a text field all stop the script
  // with status 2, each with its own message.
  for (const Case& c : bad) {
    SCOPED_TRACE(c.script);
    log.clear();
    EXPECT_EQ(Run(c.script), 2);
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
  }
}

// Two identical clicks have different effects. The first lands on the title and leaves NowBeatFlag
// at 0; after 60 frames, 6 s in all, the title no longer covers the button and the second click
// starts the game. The frame after each click is there for its effect to show before the check.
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
