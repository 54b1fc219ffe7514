// The run flow: the title wipe, starting a run, the contact, the game over, the result and the retry.
#include <numeric>

#include "game_fixture.hpp"

namespace zoki::testing {
namespace {

class RunFlowTest : public GameTest {
 protected:
  /// Puts something tagged "Enemy" on the figure's cell; the physics step of the next frame reports it.
  GameObject& EnemyOnFigure(const char* name = "foe") {
    GameObject& foe = engine.activeScene()->CreateObject(name);
    foe.SetTag("Enemy");
    foe.AddComponent<Collider2D>().width = 0.8f;
    foe.SetPosition(Obj("Zoki").position());
    return foe;
  }
  std::int32_t Walkers() { return std::accumulate(gm().EnemyActive.begin(), gm().EnemyActive.end(), 0); }
};

TEST_F(RunFlowTest, TitleClickWipesTheTitleAwayOnce) {
  Load();
  gm().TitleClick();
  gm().TitleClick();  // ignored, also during the wipe
  EXPECT_EQ(CueNumbers(), std::vector<std::int32_t>{14});
  EXPECT_EQ(gm().TitleCallFlag, 1);
  for (const char* hidden : {"TitleText", "SettingButton", "CreditButton", "PrivacyPolicyButton"}) {
    EXPECT_FALSE(Obj(hidden).activeSelf()) << hidden;
  }
  EXPECT_TRUE(Obj("Title").activeSelf());
  Frames(59);  // the first second: the picture stays whole
  EXPECT_FLOAT_EQ(gm().TitleImage->fillAmount, 1.0f);
  Frames(50);  // each of the fifty steps takes at least a frame
  EXPECT_TRUE(Obj("Title").activeSelf());
  Frames(1);
  EXPECT_FALSE(Obj("Title").activeSelf());
  EXPECT_NEAR(gm().TitleImage->fillAmount, 0.0f, 1e-5f);
  EXPECT_TRUE(Obj("StartGroup").activeInHierarchy());
}

TEST_F(RunFlowTest, StartFunctionShowsTheArrowsAndCreatesOneWalkerAt120AndFiveOtherwise) {
  struct Case {
    int tempo;
    std::int32_t walkers;
  } cases[] = {{120, 1}, {140, 5}, {180, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tempo);
    prefs.SetInt("SavedBPM_Normal", c.tempo);
    Load();
    gm().StartFunction();
    EXPECT_EQ(gm().NowBeatFlag, 1);
    EXPECT_EQ(Walkers(), c.walkers);
    EXPECT_TRUE(Obj("ArrowGroup_R").activeSelf());
    EXPECT_FALSE(Obj("StartGroup").activeSelf());
  }
}

TEST_F(RunFlowTest, AnyFuncStartsTheClockWithFiveWalkersAndShowsNothing) {
  Load();
  gm().AnyFunc();
  EXPECT_EQ(gm().NowBeatFlag, 1);
  EXPECT_EQ(Walkers(), 5);
  EXPECT_FALSE(Obj("ArrowGroup_R").activeSelf());
  EXPECT_TRUE(Obj("StartGroup").activeSelf());
}

TEST_F(RunFlowTest, ContactStopsTheRunAndTheResultSavesTheTempoOfItsBar) {
  struct Case {
    std::int32_t stored, expected;
  } cases[] = {{133, 133}, {132, 133}, {200, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    prefs.SetInt("HighScore_Normal", c.stored);
    prefs.DeleteKey("RetryFlag");
    Load();
    gm().TitleCallFlag = 1;
    gm().NowBeatFlag = 5;  // mid-bar at tempo 133
    gm().Score = 132;
    gm().BPM = 133.0f;
    EnemyOnFigure();
    EnemyOnFigure("second foe");  // two at once: still one contact
    engine.random.Force({21});    // the result at once, no advert
    cues.clear();
    engine.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(CueNumbers(), std::vector<std::int32_t>{9});
    EXPECT_EQ(gm().NowBeatFlag, 0);
    EXPECT_EQ(Obj("Zoki").GetComponent<Zoki>()->HitFlag, 1);
    Frames(70);
    EXPECT_TRUE(Obj("GameoverGroup").activeSelf());
    EXPECT_EQ(gm().HighScore_Normal, c.expected);
    EXPECT_EQ(prefs.GetInt("HighScore_Normal", 0), c.expected);
    EXPECT_EQ(gm().HighScoreText->text, "HIGHSCORE\n" + std::to_string(c.expected));
    // The result panel: the tempo reached, the difficulty, the best, and NEW BEST only when
    // this run raised it.
    EXPECT_EQ(Obj("ResultTempoText").GetComponent<Text>()->text, "133");
    EXPECT_EQ(Obj("ResultDifficultyText").GetComponent<Text>()->text, "NORMAL");
    EXPECT_EQ(Obj("ResultBestText").GetComponent<Text>()->text, "HIGHSCORE " + std::to_string(c.expected));
    EXPECT_EQ(Obj("NewBestText").activeSelf(), c.stored < 133);
    EXPECT_EQ(CueNumbers(), std::vector<std::int32_t>{9});  // the groove has stopped
    EXPECT_EQ(gm().Score, 132);
  }
}

TEST_F(RunFlowTest, TheFigureFallsAndShowsItsFallenPicture) {
  for (int rare : {0, 1}) {
    SCOPED_TRACE(rare);
    engine.random.Force({rare ? 1 : 100});
    Load();
    const Vec3 start = Obj("Zoki").position();
    gm().NowBeatFlag = 2;
    EnemyOnFigure();
    engine.random.Force({21});
    Frames(70);
    EXPECT_EQ(gm().ZokiImage->sprite->name, rare ? "ZokiRGameover" : "ZokiGameover");
    // The contact and the game over start the same move on the same object: it lands once.
    EXPECT_NEAR(Obj("Zoki").position().x, start.x - 1.2f, 1e-5f);
    EXPECT_FLOAT_EQ(Obj("Zoki").localRotation().z, 60.0f);
    // No move is taken any more.
    gm().UpPush();
    engine.input.QueueKey(Key::Left, true);
    Frames(1);
    EXPECT_EQ(gm().ZokiPosition, 20);
  }
}

TEST_F(RunFlowTest, ContactBeforeTheFirstDrumHitYieldsTheStartTempoPlusOne) {
  Load();
  LeaveTitle();
  gm().StartFunction();
  engine.activeScene()->Destroy(*engine.activeScene()->FindGameObjectsWithTag("Enemy")[0]);
  EnemyOnFigure();
  engine.random.Force({80});
  Frames(70);
  EXPECT_EQ(gm().HighScore_Normal, 121);
}

TEST_F(RunFlowTest, WithoutAdvertsTheAdvertDrawGoesStraightToTheResult) {
  Load();  // this fixture has no advert SDK: adverts are off
  gm().NowBeatFlag = 2;
  EnemyOnFigure();
  engine.random.Force({20, 77});
  Frames(61);
  EXPECT_FALSE(Obj("Loading").activeSelf());
  EXPECT_TRUE(Obj("GameoverGroup").activeSelf());
  EXPECT_EQ(prefs.GetInt("HighScore_Normal", 0), 121);
  EXPECT_EQ(engine.random.ForcedLeft(), 1u);  // no second draw for a loading picture
}

TEST_F(RunFlowTest, RetryReloadsTheSceneStraightToTheStartScreen) {
  Load();
  LeaveTitle();
  gm().StartFunction();
  Frames(30);
  gm().RetryButton();
  EXPECT_EQ(prefs.GetInt("RetryFlag", 0), 1);
  Frames(1);  // the reload happens at the end of this frame
  EXPECT_EQ(gm().NowBeatFlag, 0);
  EXPECT_EQ(gm().TitleCallFlag, 1);
  EXPECT_EQ(prefs.GetInt("RetryFlag", -1), 0);
  EXPECT_FALSE(Obj("Title").activeSelf());
  EXPECT_EQ(gm().ZokiPosition, 20);
  EXPECT_EQ(Obj("Zoki").position(), Obj("Box20").position());
  EXPECT_TRUE(engine.activeScene()->FindGameObjectsWithTag("Enemy").empty());
  cues.clear();
  Frames(60);
  EXPECT_TRUE(cues.empty());
}

TEST_F(RunFlowTest, ScoreResetAndHighScoreMax) {
  prefs.SetInt("HighScore_Easy", 130);
  Load();
  gm().ScoreReset();
  EXPECT_EQ(gm().HighScoreText->text, "0");
  EXPECT_EQ(prefs.GetInt("HighScore", -1), 0);
  EXPECT_EQ(prefs.GetInt("HighScore_Easy", 0), 130);
  gm().HighScoreMAX();
  for (const char* key : {"HighScore_Easy", "HighScore_Normal", "HighScore_Hard"}) EXPECT_EQ(prefs.GetInt(key, 0), 999);
  EXPECT_EQ(gm().HighScore_Easy, 130);  // takes effect at the next start-up
}

}  // namespace
}  // namespace zoki::testing
