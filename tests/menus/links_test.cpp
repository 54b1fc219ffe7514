// What may leave the game as a web address, and the settings file the addresses come from.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/settings.hpp"
#include "menus/menu_fixture.hpp"
#include "platform/web/open_url.hpp"

namespace zoki::testing {
namespace {

// The refused rows cover other schemes, text that starts like a command-line option, a missing
// host, a host that starts with a dash, and spaces or control characters at any place. The last
// row gives its length, 23, because a string built from the bare literal would end at the zero
// byte and leave an address that passes.
TEST(WebAddressTest, OnlyHttpAndHttpsAddressesWithAHostAndNothingUnprintablePass) {
  struct Case {
    std::string url;
    bool ok;
  } cases[] = {
      {"https://zoki.example/credits/tavrin", true},
      {"http://zoki.example", true},
      {"https://zoki.example:8443/a?b=c#d", true},
      {"https://user@zoki.example/", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"ftp://zoki.example/", false},
      {"mailto:someone@zoki.example", false},
      {"-flag", false},
      {"--help", false},
      {"", false},
      {"http://", false},
      {"https://", false},
      {"http:///etc/passwd", false},
      {"http://-flag", false},
      {"http://?q=1", false},
      {"https://#top", false},
      {"http://zoki.example/a b", false},
      {" https://zoki.example", false},
      {"https://zoki.example/\n--flag", false},
      {"https://zoki.example/\t", false},
      {"https://zoki.example/\x7f", false},
      {std::string("https://zoki.example/\0x", 23), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(web::IsWebAddress(c.url), c.ok) << "\"" << c.url << "\"";
  }
}

TEST(WebAddressTest, TheBrowserIsNotStartedForAnAddressThatIsNoWebAddress) {
  LogCapture log;
  // The refusal shows in the result and in the log, so the test needs no browser.
  EXPECT_FALSE(web::OpenInBrowser("file:///etc/passwd"));
  EXPECT_TRUE(log.Contains("only http and https"));
}

// Gives each test a folder of its own, named after the test and the process, so that tests running
// at the same time do not overwrite each other's zoki.conf.
class SettingsFileTest : public ::testing::Test {
 protected:
  SettingsFileTest()
      : dir(std::filesystem::temp_directory_path() /
            ("zoki-settings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
             std::to_string(static_cast<long>(::getpid())))) {
    std::filesystem::create_directories(dir);
  }
  // The variable is removed here and not in the test body, so it cannot reach the next test even
  // when an assertion ends this one early.
  ~SettingsFileTest() override {
    // With an error code remove_all reports a failure instead of throwing, which inside a
    // destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    ::unsetenv("ZOKI_URL_TAVRIN");
  }
  std::string Write(const std::string& text) {
    const std::string path = (dir / "zoki.conf").string();
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // path is returned. A second call in the same test replaces the file.
    std::ofstream(path) << text;
    return path;
  }
  std::filesystem::path dir;
};

TEST_F(SettingsFileTest, KnownKeysApplyAndEveryOtherLineIsSkippedWithItsNumberAndReason) {
  const std::string path = Write(
      "# the credits\n"
      "\n"
      "url.tavrin = https://art.example/tavrin\n"
      "this line has no equals sign\n"
      "url.nobody = https://nobody.example/\n"
      "ads.delay = soon\n"
      "   url.orvane=https://maker.example/orvane   \n");
  GameSettings s;
  LogCapture log;
  // Skipped lines do not make the load fail: the result is true although three of the seven lines
  // are refused.
  EXPECT_TRUE(LoadSettings(path, s));
  EXPECT_EQ(s.urlTavrin, "https://art.example/tavrin");
  EXPECT_EQ(s.urlOrvane, "https://maker.example/orvane");
  // Compared with a fresh GameSettings, not a literal, so the test still holds when a default
  // changes.
  EXPECT_EQ(s.adDelay, GameSettings{}.adDelay);
  EXPECT_EQ(s.urlSorvel, GameSettings{}.urlSorvel);
  // ASSERT, because the checks below index the list up to 2. The comment and the blank line are
  // not reported but still count, so the first bad line is number 4.
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_NE(log.lines[0].find(":4: expected key = value"), std::string::npos) << log.lines[0];
  EXPECT_NE(log.lines[1].find(":5: unknown setting \"url.nobody\""), std::string::npos) << log.lines[1];
  EXPECT_NE(log.lines[2].find(":6: "), std::string::npos) << log.lines[2];
  EXPECT_NE(log.lines[2].find("ads.delay"), std::string::npos) << log.lines[2];
}

TEST_F(SettingsFileTest, TheEnvironmentOverridesTheFile) {
  // File and environment set the same key to different values, so the result shows which one wins.
  const std::string path = Write("url.tavrin = https://file.example/\n");
  ::setenv("ZOKI_URL_TAVRIN", "https://environment.example/", 1);
  GameSettings s;
  EXPECT_TRUE(LoadSettings(path, s));
  EXPECT_EQ(s.urlTavrin, "https://environment.example/");
}

TEST_F(SettingsFileTest, TextThatIsNotUtf8IsRefusedFromTheFileAndTheEnvironment) {
  // The bytes 0xff and 0xfe never occur in UTF-8, and 0xc0 0xaf in the variable below is an
  // overlong form, which the standard forbids. The second line is valid and shows that one bad
  // line does not stop the rest.
  const std::string path = Write("ads.interstitial_unit = bad\xff\xfeunit\n"
                                 "url.sorvel = https://zoki.example/caf\xc3\xa9\n");
  ::setenv("ZOKI_ADS_REWARDED_UNIT", "bad\xc0\xafunit", 1);
  GameSettings s;
  LogCapture log;
  // The fixture's destructor does not clear this variable, so it is removed right after the load,
  // before an ASSERT could leave the test.
  EXPECT_TRUE(LoadSettings(path, s));
  ::unsetenv("ZOKI_ADS_REWARDED_UNIT");
  EXPECT_EQ(s.interstitialUnit, GameSettings{}.interstitialUnit);
  EXPECT_EQ(s.rewardedUnit, GameSettings{}.rewardedUnit);
  EXPECT_EQ(s.urlSorvel, "https://zoki.example/caf\xc3\xa9");  // good UTF-8 is kept
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_NE(log.lines[0].find(":1: the line is not valid UTF-8 text; line skipped"), std::string::npos) << log.lines[0];
  // The environment is read after the file, so its message comes second. It names the variable, as
  // there is no line number to give.
  EXPECT_EQ(log.lines[1], "ZOKI_ADS_REWARDED_UNIT is not valid UTF-8 text; ignored");
}

TEST_F(SettingsFileTest, AFileThatCannotBeReadKeepsTheDefaultsAndSaysSo) {
  GameSettings s;
  LogCapture log;
  EXPECT_FALSE(LoadSettings((dir / "missing.conf").string(), s));
  EXPECT_EQ(s.urlTavrin, GameSettings{}.urlTavrin);
  EXPECT_TRUE(log.Contains("missing.conf"));
  // A folder exists and on Linux can even be opened for reading, so it needs a message other than
  // that of a missing file.
  EXPECT_FALSE(LoadSettings(dir.string(), s));
  EXPECT_TRUE(log.Contains("cannot read the settings file " + dir.string() + ": it is a folder; using the defaults"));
}

}  // namespace
}  // namespace zoki::testing
