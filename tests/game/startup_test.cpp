// Start-up: the saved progress becomes the state record and the start screen.
#include <string>

#include "game_fixture.hpp"

namespace zoki::testing {
namespace {

using StartupTest = GameTest;

// Nothing is stored before Load, so each value checked here is one start-up chose by itself.
TEST_F(StartupTest, FreshInstallStartsOnNormalAt120OnCellTwenty) {
  Load();
  GameManager& g = gm();
  EXPECT_EQ(g.Difficulty, 1);
  EXPECT_EQ(g.Score, 120);
  EXPECT_EQ(g.SetBPM, 120);
  EXPECT_EQ(g.BPM, 120.0f);
  EXPECT_EQ(g.BPMText->text, "120");
  EXPECT_EQ(g.HighScoreText->text, "HIGHSCORE\n0");
  EXPECT_EQ(g.ZokiPosition, 20);
  EXPECT_EQ(Obj("Zoki").position(), Obj("Box20").position());
  EXPECT_FLOAT_EQ(g.AudioVolume, 0.3f);
  EXPECT_FLOAT_EQ(g.m_Slider->value(), 0.3f);
  EXPECT_EQ(g.NowBeatFlag, 0);
  EXPECT_EQ(g.TitleCallFlag, 0);
  EXPECT_EQ(g.NormalImage->color, Color32(255, 255, 255, 255));
  EXPECT_EQ(g.GridImage->sprite->name, "GridSprite[1]");
  // Five and ten zeros: the vectors have their full size from the start, and no walker is active
  // before a run begins.
  EXPECT_EQ(g.EnemyPositionActive, std::vector<std::int32_t>(5, 0));
  EXPECT_EQ(g.EnemyActive, std::vector<std::int32_t>(10, 0));
  // Start-up leaves no RetryFlag entry behind when it found none. It writes the 0 only after
  // reading a set flag, as the retry test below shows.
  EXPECT_FALSE(prefs.HasKey("RetryFlag"));
  EXPECT_TRUE(Obj("Title").activeInHierarchy());
  EXPECT_TRUE(Obj("StartGroup").activeInHierarchy());
  for (const char* hidden : {"ArrowGroup_R", "ArrowGroup_L", "ArrowGroup_B", "GameoverGroup", "SettingPanel",
                             "CreditPanel", "AskPanel", "Loading"}) {
    EXPECT_FALSE(Obj(hidden).activeSelf()) << hidden;
  }
}

TEST_F(StartupTest, SecondTitlePictureFromATotalOfSixHundred) {
  struct Case {
    std::int32_t easy, normal, hard;
    const char* sprite;
    std::int32_t total;
  } cases[] = {
      {200, 250, 150, "Title2Sprite", 600},
      {200, 250, 149, "TitleSprite", 599},
      // Scores the game never stores but a file can hold: the sum stops at the ends of 32 bits.
      {INT32_MAX, INT32_MAX, INT32_MAX, "Title2Sprite", INT32_MAX},
      {INT32_MIN, INT32_MIN, 600, "TitleSprite", INT32_MIN},
      {INT32_MIN, -1, 0, "TitleSprite", INT32_MIN},
  };
  // The first two rows sit on either side of the limit: 200 + 250 + 150 = 600 changes the picture,
  // 599 does not. The row with 600 in it shows that only the finished sum is clamped: clamping
  // after each addition would give INT32_MIN + 600, not INT32_MIN. The last row passes the lower
  // end by just one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    // The store outlives the scene, so each pass must overwrite all three scores before it loads
    // again.
    prefs.SetInt("HighScore_Easy", c.easy);
    prefs.SetInt("HighScore_Normal", c.normal);
    prefs.SetInt("HighScore_Hard", c.hard);
    Load();
    EXPECT_EQ(gm().TitleImage->sprite->name, c.sprite);
    EXPECT_EQ(gm().HighScore, c.total);
    // The text shows the best of the current difficulty, not the total. No difficulty is stored,
    // so that is Normal.
    EXPECT_EQ(gm().HighScoreText->text, "HIGHSCORE\n" + std::to_string(c.normal));
  }
}

TEST_F(StartupTest, RareFigureOnADrawOfFiveOrLess) {
  for (int draw : {5, 6}) {
    SCOPED_TRACE(draw);
    // Forced before Load because the draw happens during start-up. 5 is the last draw that gives
    // the rare figure, 6 the first that does not.
    engine.random.Force({draw});
    Load();
    EXPECT_EQ(gm().ZokiRFlag, draw <= 5 ? 1 : 0);
    EXPECT_EQ(gm().ZokiImage->sprite->name, draw <= 5 ? "ZokiR" : "ZokiSprite");
  }
}

TEST_F(StartupTest, RetryFlagSkipsTheTitleOnceAndIsClearedAtOnce) {
  prefs.SetInt("RetryFlag", 1);
  Load();
  EXPECT_EQ(gm().TitleCallFlag, 1);
  EXPECT_EQ(gm().RetryFlag, 0);
  // The fallback of -1 tells a stored 0 from an entry that was deleted.
  EXPECT_EQ(prefs.GetInt("RetryFlag", -1), 0);
  for (const char* hidden : {"Title", "TitleText", "SettingButton", "CreditButton", "PrivacyPolicyButton"}) {
    EXPECT_FALSE(Obj(hidden).activeSelf()) << hidden;
  }
  EXPECT_TRUE(Obj("StartGroup").activeInHierarchy());
  // Two seconds at 60 frames a second, in which a title rhythm of one tick every quarter second
  // would have played about eight cues.
  Frames(120);
  EXPECT_TRUE(cues.empty());  // the title rhythm stays silent
}

TEST_F(StartupTest, StoredDifficultyAndTempoSetScoreTempoButtonsAndStartCell) {
  // The difficulty decides which tempo entry is read: 2 takes SavedBPM_Hard, and also moves the
  // start cell from 20 to 21.
  prefs.SetInt("SavedDifficulty", 2);
  prefs.SetInt("SavedBPM_Hard", 180);
  Load();
  GameManager& g = gm();
  EXPECT_EQ(g.Score, 180);
  EXPECT_EQ(g.BPM, 180.0f);
  EXPECT_EQ(g.BPMText->text, "180");
  EXPECT_EQ(g.BPM180->color, Color32(255, 255, 255, 255));
  EXPECT_EQ(g.HardImage->color, Color32(255, 255, 255, 255));
  // Only the alpha is compared: a difficulty that is not chosen is drawn at 127 instead of 255.
  EXPECT_EQ(g.NormalImage->color.a, Color32(255, 255, 255, 127).a);
  EXPECT_EQ(g.ZokiPosition, 21);
  EXPECT_EQ(g.GridImage->sprite->name, "GridSprite[2]");
}

TEST_F(StartupTest, AStartTempoTheGameNeverOffersIsPlayedAs120) {
  // A tempo that would carry the score past 32 bits at the first bar's end among them.
  for (int stored : {150, 0, -1, 2147483647}) {
    SCOPED_TRACE(stored);
    prefs.SetInt("SavedBPM_Normal", stored);
    // Made anew in each pass and before Load, so it holds the lines of this one start-up.
    LogCapture log;
    Load();
    EXPECT_EQ(gm().Score, 120);
    EXPECT_EQ(gm().SetBPM, 120);
    EXPECT_EQ(gm().BPM, 120.0f);
    EXPECT_EQ(gm().BPMText->text, "120");
    EXPECT_EQ(gm().BPM120->color.a, Color32(0, 0, 0, 255).a);
    // The whole list is compared, so a second warning or a missing one fails as well.
    EXPECT_EQ(log.lines, std::vector<std::string>{"stored SavedBPM_Normal " + std::to_string(stored) +
                                                  " is not 120, 140 or 180; playing 120"});
    EXPECT_EQ(gm().SavedBPM_Normal, stored) << "the stored choice is changed only by the player";
    EXPECT_EQ(prefs.GetInt("SavedBPM_Normal", 0), stored);
    // The score counts up from the tempo at the bar's end.
    gm().TitleCallFlag = 1;
    // 1 means the clock waits for the start of a bar, as after the start button.
    gm().NowBeatFlag = 1;
    // A bar at 120 is 16 steps of 0.125 s, so two seconds or 128 of these frames. The cap of 200
    // leaves room for that and ends the loop if the score never moves.
    for (int i = 0; i < 200 && gm().Score == 120; ++i) engine.RunFrame(1.0f / 64.0f);
    EXPECT_EQ(gm().Score, 121);
  }
}

TEST_F(StartupTest, AStoredDifficultyOutsideTheRangeIsPlayedAsNormal) {
  for (int stored : {-1, 3, 1000}) {
    SCOPED_TRACE(stored);
    prefs.SetInt("SavedDifficulty", stored);
    // The 140 shows that the tempo is looked up after the fallback: the score is 140 only if the
    // entry for Normal is read.
    prefs.SetInt("SavedBPM_Normal", 140);
    Load();
    EXPECT_EQ(gm().Difficulty, 1);
    EXPECT_EQ(gm().ZokiPosition, 20);
    EXPECT_EQ(gm().Score, 140);
    EXPECT_EQ(gm().GridImage->sprite->name, "GridSprite[1]");
  }
}

TEST_F(StartupTest, GaugeSlotsZeroToFourShowTheEmptySlotAndTheSixthKeepsItsPicture) {
  Load();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(gm().Gauge[static_cast<std::size_t>(i)]->sprite->name, "GaugeSprite[0]");
  EXPECT_EQ(gm().Gauge[5]->sprite->name, "GaugeExtraSprite");
}

}  // namespace
}  // namespace zoki::testing
