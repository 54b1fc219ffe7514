// The settings panel and its volume slider, the credits panel's sample sounds and web links.
#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/settings.hpp"
#include "menus/menu_fixture.hpp"
#include "platform/engine/binding.hpp"
#include "platform/web/open_url.hpp"

namespace zoki::testing {
namespace {

class SettingsCreditsTest : public MenuTest {
 protected:
  // Finds the method by its name, so a test also covers the name itself. A failed ASSERT returns
  // from this helper only: the unknown name is reported and the calling test goes on.
  void Call(const char* op) {
    const auto call = FindOperation(gm(), op);
    ASSERT_TRUE(call) << op;
    call();
  }
  Slider& slider() { return *gm().m_Slider; }
  /// Presses the slider's track at `fraction` of its width, as a finger would.
  void PressSliderAt(float fraction) {
    // The point is reckoned in world units from the left edge and then turned into screen pixels.
    // With a centre at 100, a width of 200 and a fraction of 0.8, x is 100 - 100 + 160 = 160.
    const Rect r = slider().WorldRect();
    const Vec2 screen = engine.activeScene()->mainCamera->WorldToScreen(
        {r.cx - r.w * 0.5f + fraction * r.w, r.cy}, engine.screenWidth, engine.screenHeight);
    // Press and release each get a frame of their own, so the input handling sees the pointer go
    // down and then come up.
    engine.input.QueuePointer(screen, true);
    Frames(1);
    engine.input.QueuePointer(screen, false);
    Frames(1);
  }
};

TEST_F(SettingsCreditsTest, PanelsShowOrHideFirstThenAnswerWithTheirCue) {
  Load();
  // The rows share one loaded scene and run in order: each False row closes the panel that the row
  // before it opened.
  struct Case {
    const char* op;
    const char* panel;
    bool shown;
    std::int32_t cue;
  } cases[] = {{"SettingPushTrue", "SettingPanel", true, 18},
               {"SettingPushFalse", "SettingPanel", false, 19},
               {"CreditPushTrue", "CreditPanel", true, 18},
               {"CreditPushFalse", "CreditPanel", false, 19}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    std::vector<bool> shownAtCue;
    // Replaces the fixture's hook, so it has to record the cue itself or CueNumbers would stay
    // empty. Noting the panel's state at the moment of the cue is what proves the order: first the
    // panel changes, then the sound plays. It is set anew for each row because it refers to that
    // row's locals.
    onCue = [&](std::int32_t n, float) {
      cues.push_back({n, 0.0});
      shownAtCue.push_back(Obj(c.panel).activeSelf());
    };
    ClearCues();
    Call(c.op);
    EXPECT_EQ(Obj(c.panel).activeSelf(), c.shown);
    EXPECT_EQ(CueNumbers(), std::vector<std::int32_t>{c.cue});
    EXPECT_EQ(shownAtCue, std::vector<bool>{c.shown});
  }
}

TEST_F(SettingsCreditsTest, AFreshInstallShowsAndPlaysAtThreeTenths) {
  Load();
  gm().SettingPushTrue();
  Frames(1);
  EXPECT_FLOAT_EQ(slider().value(), 0.3f);
  gm().TestVolume();
  // Cue 18 is the panel opening and 23 the volume sample. The volumes are recorded in the same
  // order, so both sounds are checked at 0.3.
  ASSERT_EQ(CueNumbers(), (std::vector<std::int32_t>{18, 23}));
  EXPECT_FLOAT_EQ(volumes[0], 0.3f);
  EXPECT_FLOAT_EQ(volumes[1], 0.3f);
}

TEST_F(SettingsCreditsTest, TheSliderSetsTheNextSoundsVolumeAndClosingThePanelSavesIt) {
  Load();
  gm().SettingPushTrue();
  Frames(1);
  PressSliderAt(0.8f);
  // The value has been through world and screen coordinates and back, so it is compared with a
  // tolerance and not as an exact 0.8.
  EXPECT_NEAR(slider().value(), 0.8f, 1e-5f);
  EXPECT_NEAR(gm().AudioVolume, 0.8f, 1e-5f);
  EXPECT_FLOAT_EQ(gm().SavedVolume, 0.3f);  // saved only on closing
  EXPECT_FALSE(store.HasKey("SavedVolume"));

  ClearCues();
  gm().TestVolume();
  ASSERT_EQ(CueNumbers(), std::vector<std::int32_t>{23});
  EXPECT_NEAR(volumes[0], 0.8f, 1e-5f);

  gm().SettingPushFalse();
  // Closing copies the live volume to the saved one and writes it to the file. Both are compared
  // with the live value itself, which may differ slightly from 0.8.
  EXPECT_FLOAT_EQ(gm().SavedVolume, gm().AudioVolume);
  EXPECT_FLOAT_EQ(PersistedFloat("SavedVolume"), gm().AudioVolume);
  EXPECT_NEAR(PersistedFloat("SavedVolume"), 0.8f, 1e-5f);

  // The next start-up takes the saved volume.
  Load();
  EXPECT_FLOAT_EQ(gm().AudioVolume, PersistedFloat("SavedVolume"));
}

TEST_F(SettingsCreditsTest, ClosingWithoutTouchingTheSliderStoresTheVolumeAgain) {
  store.SetFloat("SavedVolume", 0.55f);
  Load();
  gm().SettingPushTrue();
  Frames(1);
  EXPECT_FLOAT_EQ(slider().value(), 0.55f);
  // The volume does not change in this test, so only a missing file can show a write. If closing
  // skipped the save, the read below would give its fallback of -1.
  ForgetPersisted();
  gm().SettingPushFalse();
  EXPECT_FLOAT_EQ(PersistedFloat("SavedVolume"), 0.55f);
}

// Three values are kept apart here: 0.3 saved, 0.8 live, and 0.1 set on the slider while it is
// hidden. Reopening must show the live one.
TEST_F(SettingsCreditsTest, ReopeningShowsTheLiveVolumeAndAHiddenSliderIsNotListenedTo) {
  Load();
  gm().SettingPushTrue();
  Frames(1);
  slider().SetValue(0.8f);
  // Hidden without the close button: the live volume differs from the saved one.
  Obj("SettingPanel").SetActive(false);
  ASSERT_FLOAT_EQ(gm().SavedVolume, 0.3f);
  // Hiding the panel by any route drops the listener, so the 0.1 set next moves the slider but not
  // the volume.
  EXPECT_TRUE(slider().onValueChanged.empty());
  slider().SetValue(0.1f);
  EXPECT_FLOAT_EQ(gm().AudioVolume, 0.8f);

  gm().SettingPushTrue();
  Frames(1);
  EXPECT_FLOAT_EQ(slider().value(), 0.8f);
  EXPECT_FLOAT_EQ(gm().AudioVolume, 0.8f);
  EXPECT_EQ(slider().onValueChanged.size(), 1u);  // one listener, however often the panel opens
  slider().SetValue(0.6f);
  EXPECT_FLOAT_EQ(gm().AudioVolume, 0.6f);
}

TEST_F(SettingsCreditsTest, EachSoundButtonPlaysTheCueItsDrawPicks) {
  Load();
  // A draw of k plays entry k - 1 of the button's table; for TavrinButton a draw of 6 plays cue 2.
  // The order of the entries therefore matters, not just which cues are present.
  const std::map<std::string, std::vector<std::int32_t>> tables = {
      {"Open_Voice", {10, 11, 12, 13}},
      {"TavrinButton", {10, 11, 12, 13, 14, 2}},
      {"BraskoButton", {9, 15}},
      {"ZokiButton", {25, 26}},
  };
  for (const auto& [op, table] : tables) {
    SCOPED_TRACE(op);
    const auto n = static_cast<std::int32_t>(table.size());
    for (std::int32_t draw = 1; draw <= n; ++draw) {
      ClearCues();
      // Fixes the next draw, so every entry is reached without relying on chance. An empty error
      // afterwards means that the value lay within the range the button asked for.
      engine.random.Force({draw});
      Call(op.c_str());
      EXPECT_EQ(CueNumbers(), std::vector<std::int32_t>{table[static_cast<std::size_t>(draw - 1)]}) << "draw " << draw;
      EXPECT_EQ(engine.random.TakeError(), "");
    }
    // The draw's range is exactly 1..n: values beside it do not fit.
    for (std::int32_t outside : {0, n + 1}) {
      // For Open_Voice, with four entries, the values tried are 0 and 5. Together with the draws
      // above, which all fit, this pins both ends of the range.
      engine.random.Force({outside});
      Call(op.c_str());
      EXPECT_NE(engine.random.TakeError(), "") << "draw " << outside;
    }
  }
  ClearCues();
  gm().PlayCymbal();
  EXPECT_EQ(CueNumbers(), std::vector<std::int32_t>{18});
}

// In 400 fair draws each cue is expected 200 times with a standard deviation of 10, so a bound of
// 150 is five deviations away and chance alone will hardly ever fail it. The two counts add up to
// 400, so neither can reach 250.
TEST_F(SettingsCreditsTest, ZokiButtonPlaysItsTwoCuesAboutEquallyOften) {
  Load();
  std::map<std::int32_t, int> count;
  for (int i = 0; i < 400; ++i) {
    ClearCues();
    gm().ZokiButton();
    // Guards the access to cues[0] below and stops the test if a press plays no cue or several.
    ASSERT_EQ(cues.size(), 1u);
    ++count[cues[0].number];
  }
  EXPECT_EQ(count.size(), 2u);
  EXPECT_GT(count[25], 150);
  EXPECT_GT(count[26], 150);
}

class CreditLinksTest : public SettingsCreditsTest {
 protected:
  CreditLinksTest() {
    // Takes the place of opening a browser: the addresses are collected in a list. It is set in
    // the constructor, so it is there before a test loads the scene.
    services.onOpen = [this](const std::string& url) { opened.push_back(url); };
  }
  std::vector<std::string> opened;
};

TEST_F(CreditLinksTest, EachLinkOpensTheAddressItsSettingGives) {
  GameSettings& s = settings;
  const std::vector<std::pair<const char*, std::string*>> links = {
      {"URL_Tavrin", &s.urlTavrin}, {"URL_Sorvel", &s.urlSorvel}, {"URL_Fennic", &s.urlFennic},
      {"URL_Lumdor", &s.urlLumdor}, {"URL_Orvane", &s.urlOrvane}, {"URL_PrivacyPolicy", &s.urlPrivacyPolicy}};
  // Every address ends in the name of its own operation, so a link that read another link's
  // setting would show up in the comparison.
  for (const auto& [op, field] : links) *field = std::string("https://credits.example/") + op;
  Load();
  for (const auto& [op, field] : links) {
    SCOPED_TRACE(op);
    opened.clear();
    ClearCues();
    Call(op);
    EXPECT_EQ(opened, std::vector<std::string>{*field});
    EXPECT_TRUE(cues.empty());
  }
}

TEST_F(CreditLinksTest, AnAddressFromTheSettingsFileThatIsNoWebAddressIsRefusedWithALogLine) {
  const std::string path = (dir_ / "zoki.conf").string();
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before LoadSettings reads it.
  std::ofstream(path) << "url.sorvel = file:///etc/passwd\n"
                         "url.privacy = javascript:alert(1)\n"
                         "url.fennic = -flag\n";
  {
    LogCapture quiet;
    ASSERT_TRUE(LoadSettings(path, settings));
  }
  // Loading takes the address as it is written; the refusal comes only on opening. This makes sure
  // that the test does not run on the default address.
  ASSERT_EQ(settings.urlSorvel, "file:///etc/passwd");
  Load();
  LogCapture log;
  gm().URL_Sorvel();
  gm().URL_PrivacyPolicy();
  gm().URL_Fennic();
  EXPECT_TRUE(opened.empty());
  for (const char* refused : {"\"file:///etc/passwd\"", "\"javascript:alert(1)\"", "\"-flag\""}) {
    EXPECT_TRUE(log.Contains(refused)) << refused;
  }
  gm().URL_Tavrin();  // the defaults still open
  EXPECT_EQ(opened, std::vector<std::string>{GameSettings{}.urlTavrin});
}

TEST_F(CreditLinksTest, ARefusedAddressIsLoggedOnOneLineWhateverItHolds) {
  // Such an address must not add lines to the log that look like the game's own.
  const std::string forged[] = {"javascript:x\nzoki: info: prefs: loaded 0 entries", "x\rzoki: error: y",
                                "\x1b[2Jhttp", "file:///bad\xff\xfe"};
  Load();
  for (const std::string& url : forged) {
    SCOPED_TRACE(url);
    // Changed after the scene has loaded and without loading again, so the address has to be read
    // when the link is pressed.
    settings.urlTavrin = url;
    LogCapture log;
    gm().URL_Tavrin();
    EXPECT_FALSE(web::OpenInBrowser(url));
    // One line comes from the credits button and one from the direct call, so an address that
    // broke a line would raise the count.
    ASSERT_EQ(log.lines.size(), 2u);
    for (const std::string& line : log.lines) {
      // The cast matters for bytes such as 0xff: where char is signed they are negative and would
      // count as control characters below 0x20.
      EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
      })) << line;
      EXPECT_EQ(line, "not opening " + QuoteForLog(url) + ": only http and https addresses are opened");
    }
  }
  EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace zoki::testing
