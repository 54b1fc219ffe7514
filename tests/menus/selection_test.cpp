// Choosing the difficulty and the start tempo, by the unlock states; the ask panel's "no".
#include <string>
#include <vector>

#include "menus/menu_fixture.hpp"

namespace zoki::testing {
namespace {

using SelectionTest = MenuTest;

// The index is the game's difficulty number: 0 Easy, 1 Normal, 2 Hard. The names, codes and
// pointer arrays in the tests below use the same order, so all of them must change together.
const char* const kSavedBpmKeys[3] = {"SavedBPM_Easy", "SavedBPM_Normal", "SavedBPM_Hard"};

// The tempo row is lit for `tempo`: 255 on its button, 127 on the two others.
void ExpectTempoLit(GameManager& g, int tempo) {
  // Colours are compared as text in 8-bit steps, so a failure prints readable channels: the dimmed
  // button reads "rgba(255.0, 255.0, 255.0, 127.0)". A tempo outside 120, 140 and 180 would expect
  // all three dimmed.
  EXPECT_EQ(Rgba(g.BPM120->color), Rgba(White(tempo == 120 ? 255 : 127)));
  EXPECT_EQ(Rgba(g.BPM140->color), Rgba(White(tempo == 140 ? 255 : 127)));
  EXPECT_EQ(Rgba(g.BPM180->color), Rgba(White(tempo == 180 ? 255 : 127)));
}
// Fits only when no difficulty button is unlockable, since such a button is drawn at alpha 255
// whether chosen or not. On a fresh install Easy is in that state, so this check would fail there
// with Normal chosen.
void ExpectDifficultyLit(GameManager& g, int d) {
  EXPECT_EQ(Rgba(g.EasyImage->color), Rgba(White(d == 0 ? 255 : 127)));
  EXPECT_EQ(Rgba(g.NormalImage->color), Rgba(White(d == 1 ? 255 : 127)));
  EXPECT_EQ(Rgba(g.HardImage->color), Rgba(White(d == 2 ? 255 : 127)));
}
// The tempo shows in three places that have to move together: the float BPM, the whole-number
// Score, which starts at the tempo, and the text on screen.
void ExpectTempo(GameManager& g, int tempo) {
  EXPECT_EQ(g.BPM, static_cast<float>(tempo));
  EXPECT_EQ(g.Score, tempo);
  EXPECT_EQ(g.BPMText->text, std::to_string(tempo));
}

TEST_F(SelectionTest, PressingTheCurrentDifficultyAgainRepeatsEveryStep) {
  // 133 is below 150, the score from which start-up makes the 140 button and Hard unlockable. A
  // higher score would draw them opaque and upset the tint checks below.
  store.SetInt("HighScore_Normal", 133);
  LoadToStartScreen();
  GameManager& g = gm();
  // From here the position, two tints and the score text are put wrong on purpose. The difficulty
  // is already Normal, so without this the checks would pass on what loading left behind, even if
  // the press did nothing.
  g.ZokiPosition = 5;
  Obj("Zoki").SetPosition(Obj("Box5").position());
  g.BPM120->color = White(10);
  g.EasyImage->color = White(10);
  g.HighScoreText->text = "";
  ForgetPersisted();

  g.NormalPush();
  EXPECT_EQ(CueNumbers(), std::vector<std::int32_t>{18});
  EXPECT_EQ(g.Difficulty, 1);
  // Zoki stands on box 19 plus the difficulty: 19 for Easy, 20 for Normal, 21 for Hard. The number
  // and the object's place are separate state, so each is checked.
  EXPECT_EQ(g.ZokiPosition, 20);
  EXPECT_EQ(Xyz(Obj("Zoki").position()), Xyz(Obj("Box20").position()));
  EXPECT_EQ(Rgba(g.NormalImage->color), Rgba(White(255)));
  EXPECT_EQ(Rgba(g.HardImage->color), Rgba(White(127)));
  EXPECT_EQ(Rgba(g.EasyImage->color), Rgba(White(255)));  // unlockable: drawn opaque whatever the tint
  EXPECT_EQ(g.EasyImage->sprite->name, "Easy_Ad");
  ExpectTempoLit(g, 120);
  ExpectTempo(g, 120);
  EXPECT_EQ(g.GridImage->sprite->name, "GridSprite[1]");
  EXPECT_EQ(g.HighScoreText->text, "HIGHSCORE\n133");
  EXPECT_EQ(Persisted("SavedDifficulty"), 1);
  EXPECT_EQ(Persisted("SavedBPM_Normal"), 120);
}

// Easy and Hard are both open, each with a saved tempo of its own that is open too, so the tempo
// after a press tells whose entry was read.
TEST_F(SelectionTest, EachDifficultyCarriesItsOwnTempo) {
  store.SetInt("Lock_Easy", 2);
  store.SetInt("Lock140_Easy", 2);
  store.SetInt("SavedBPM_Easy", 140);
  store.SetInt("Lock_Hard", 2);
  store.SetInt("Lock180_Hard", 2);
  store.SetInt("SavedBPM_Hard", 180);
  store.SetInt("HighScore_Hard", 140);  // below every threshold: no button drawn as an advert
  LoadToStartScreen();
  GameManager& g = gm();

  g.HardPush();
  EXPECT_EQ(CueNumbers(), std::vector<std::int32_t>{18});
  EXPECT_EQ(g.Difficulty, 2);
  ExpectTempo(g, 180);
  ExpectTempoLit(g, 180);
  ExpectDifficultyLit(g, 2);
  EXPECT_EQ(g.GridImage->sprite->name, "GridSprite[2]");
  EXPECT_EQ(g.ZokiPosition, 21);
  EXPECT_EQ(Xyz(Obj("Zoki").position()), Xyz(Obj("Box21").position()));
  EXPECT_EQ(g.HighScoreText->text, "HIGHSCORE\n140");
  EXPECT_EQ(Persisted("SavedDifficulty"), 2);
  EXPECT_EQ(Persisted("SavedBPM_Hard"), 180);

  // Hard has just made 180 the live tempo. Getting 140 here shows that Easy's own saved tempo is
  // taken and the live one is not carried over.
  g.EasyPush();
  EXPECT_EQ(g.Difficulty, 0);
  EXPECT_EQ(g.ZokiPosition, 19);
  ExpectTempo(g, 140);
  ExpectTempoLit(g, 140);
  EXPECT_EQ(Persisted("SavedDifficulty"), 0);

  // Going back shows that the visit to Easy left Hard's entry at 180, and that Easy's entry stayed
  // at 140.
  g.HardPush();
  ExpectTempo(g, 180);
  EXPECT_EQ(Persisted("SavedBPM_Easy"), 140);
  EXPECT_EQ(Persisted("SavedBPM_Hard"), 180);
}

TEST_F(SelectionTest, ADifficultyNotYetOpenIsOfferedOrRefusedAndNothingElseChanges) {
  // There is no row for a locked Easy because start-up raises that state to unlockable. An offer
  // plays cue 18, opens the panel and notes a reward number, 1 for Easy or 2 for Hard; a refusal
  // plays 19 and leaves the number at 0.
  struct Case {
    const char* what;
    std::int32_t easyState, hardState;
    bool easy;  // press Easy, else Hard
    std::vector<std::int32_t> cues;
    bool asks;
    std::int32_t rewardNumber;
    const char* sprite;  // of the pressed button after the redraw
  } cases[] = {
      {"Easy unlockable", 1, 0, true, {18}, true, 1, "Easy_Ad"},
      {"Hard unlockable", 1, 1, false, {18}, true, 2, "Hard_Ad"},
      {"Hard locked", 1, 0, false, {19}, false, 0, "Hard_Lock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetPersisted();
    store.SetInt("Lock_Easy", c.easyState);
    store.SetInt("Lock_Hard", c.hardState);
    // The store lives through all the rows. Without this entry the game starts on Normal, and its
    // absence at the end proves that the press did not save a difficulty.
    store.DeleteKey("SavedDifficulty");
    LoadToStartScreen();
    GameManager& g = gm();
    const Vec3 zokiAt = Obj("Zoki").position();
    if (c.easy) {
      g.EasyPush();
    } else {
      g.HardPush();
    }
    EXPECT_EQ(CueNumbers(), c.cues);
    EXPECT_EQ(Obj("AskPanel").activeSelf(), c.asks);
    EXPECT_EQ(g.RewardNumber, c.rewardNumber);
    EXPECT_EQ((c.easy ? g.EasyImage : g.HardImage)->sprite->name, c.sprite);
    EXPECT_EQ(g.Difficulty, 1);
    EXPECT_EQ(g.ZokiPosition, 20);
    EXPECT_EQ(Xyz(Obj("Zoki").position()), Xyz(zokiAt));
    ExpectTempo(g, 120);
    EXPECT_EQ(g.GridImage->sprite->name, "GridSprite[1]");
    EXPECT_FALSE(store.HasKey("SavedDifficulty"));
  }
}

TEST_F(SelectionTest, The140And180ButtonsAnswerByTheirStateOnTheCurrentDifficultyOnly) {
  // The codes are indexed by difficulty and carry on from the two difficulty codes: 3 + 2d for
  // tempo 140 and 4 + 2d for 180, so 180 on Hard is 8.
  struct Tempo {
    int bpm;
    const char* prefix;
    std::int32_t codes[3];
  } tempos[] = {{140, "Lock140_", {3, 5, 7}}, {180, "Lock180_", {4, 6, 8}}};
  const char* const names[3] = {"Easy", "Normal", "Hard"};
  for (const Tempo& t : tempos) {
    for (int d = 0; d < 3; ++d) {
      for (std::int32_t state : {0, 1, 2}) {
        SCOPED_TRACE(std::to_string(t.bpm) + " on " + names[d] + " in state " + std::to_string(state));
        ForgetPersisted();
        store.SetInt("SavedDifficulty", d);
        // With no saved tempo the scene starts at 120, and the final check for the key can then
        // tell whether the press stored one.
        store.DeleteKey(kSavedBpmKeys[d]);
        // The other difficulties' states give the opposite answer.
        for (int other = 0; other < 3; ++other) {
          // With state 0 or 1 under test the others are open, and with state 2 they are locked. A
          // handler that looked at the wrong difficulty would therefore change the tempo when it
          // should not, or fail to change it.
          store.SetInt(std::string(t.prefix) + names[other], other == d ? state : (state == 2 ? 0 : 2));
        }
        LoadToStartScreen();
        GameManager& g = gm();
        // Only the half of the button that changes the tempo is called here. The half that sounds,
        // BPM140SE and BPM180SE, is tested in unlocks_test.cpp.
        if (t.bpm == 140) {
          g.BPM140Push();
        } else {
          g.BPM180Push();
        }
        EXPECT_TRUE(cues.empty());  // the sound answer is the buttons' other binding
        const int now = state == 2 ? t.bpm : 120;
        ExpectTempo(g, now);
        if (state == 1) {
          // An unlockable button is drawn opaque; the row's highlight stays on 120.
          EXPECT_EQ(Rgba(g.BPM120->color), Rgba(White(255)));
          EXPECT_EQ(Rgba((t.bpm == 140 ? g.BPM140 : g.BPM180)->color), Rgba(White(255)));
        } else {
          ExpectTempoLit(g, now);
        }
        EXPECT_EQ(Obj("AskPanel").activeSelf(), state == 1);
        EXPECT_EQ(g.RewardNumber, state == 1 ? t.codes[d] : 0);
        std::int32_t* saved[3] = {&g.SavedBPM_Easy, &g.SavedBPM_Normal, &g.SavedBPM_Hard};
        // For states 0 and 1 the field holds the default 120 while the key stays absent from the
        // store, so the two are checked apart.
        EXPECT_EQ(*saved[d], now);
        if (state == 2) {
          EXPECT_EQ(Persisted(kSavedBpmKeys[d]), t.bpm);
        } else {
          EXPECT_FALSE(store.HasKey(kSavedBpmKeys[d]));
        }
      }
    }
  }
}

TEST_F(SelectionTest, TheChosenDifficultyAndTempoWearTheMarkerWhereverTheyStand) {
  // Easy and Hard offered by advert: drawn as opaque as the chosen Normal, but unmarked.
  store.SetInt("Lock_Easy", 1);
  store.SetInt("Lock_Hard", 1);
  store.SetInt("Lock140_Normal", 2);
  LoadToStartScreen();
  GameManager& g = gm();
  // Runs one frame before looking, so the marker has had an update since the last press or layout
  // change. The marker lies on top of the chosen button, so it must not be a raycast target, or it
  // could take that button's presses.
  auto markerOn = [&](const char* marker, Image* chosen) {
    Frames(1);
    EXPECT_EQ(Xyz(Obj(marker).position()), Xyz(chosen->gameObject().position())) << marker;
    EXPECT_GT(Obj(marker).GetComponent<Image>()->color.a, 0.99f) << marker;
    EXPECT_FALSE(Obj(marker).GetComponent<Image>()->raycastTarget) << marker;
  };
  EXPECT_EQ(Rgba(g.EasyImage->color), Rgba(White(255)));
  markerOn("DifficultyMarker", g.NormalImage);
  markerOn("TempoMarker", g.BPM120);
  g.BPM140Push();
  markerOn("TempoMarker", g.BPM140);
  g.LeftHandPush();  // the buttons move; the marker follows
  markerOn("DifficultyMarker", g.NormalImage);
  markerOn("TempoMarker", g.BPM140);
}

TEST_F(SelectionTest, TempoOneTwentyIsAlwaysOpen) {
  store.SetInt("Lock140_Normal", 2);
  store.SetInt("SavedBPM_Normal", 140);
  LoadToStartScreen();
  GameManager& g = gm();
  ExpectTempo(g, 140);
  // The states are changed on the live object after loading, so that 140 is the current tempo
  // while both other tempos are locked. Going back to 120 must not depend on either state.
  g.Lock140_Normal = 0;
  g.Lock180_Normal = 0;
  ForgetPersisted();
  g.BPM120Push();
  EXPECT_TRUE(cues.empty());
  ExpectTempo(g, 120);
  ExpectTempoLit(g, 120);
  EXPECT_EQ(g.SavedBPM_Normal, 120);
  EXPECT_EQ(Persisted("SavedBPM_Normal"), 120);
}

// 150 is none of the three tempos. The press still selects and saves Easy, but the tempo stays at
// Normal's 140, even though 140 is locked on Easy here.
TEST_F(SelectionTest, ASavedTempoTheGameNeverOffersLeavesTheTempoAsItWas) {
  store.SetInt("Lock_Easy", 2);
  store.SetInt("SavedBPM_Easy", 150);
  store.SetInt("Lock140_Normal", 2);
  store.SetInt("SavedBPM_Normal", 140);
  LoadToStartScreen();
  GameManager& g = gm();
  g.EasyPush();
  EXPECT_EQ(g.Difficulty, 0);
  EXPECT_EQ(Persisted("SavedDifficulty"), 0);
  ExpectTempo(g, 140);
  ExpectTempoLit(g, 140);
  // The odd value is neither replaced by 140 nor removed, in the field or in the store.
  EXPECT_EQ(g.SavedBPM_Easy, 150);
  EXPECT_EQ(store.GetInt("SavedBPM_Easy", kAbsent), 150);
}

TEST_F(SelectionTest, DecliningTheOfferClosesThePanelAndKeepsTheCode) {
  store.SetInt("Lock_Easy", 2);
  store.SetInt("SavedDifficulty", 0);
  store.SetInt("Lock180_Easy", 1);
  LoadToStartScreen();
  GameManager& g = gm();
  g.BPM180Push();
  // The checks after the "no" mean nothing unless the panel was open and a code was set, so these
  // two stop the test.
  ASSERT_TRUE(Obj("AskPanel").activeSelf());
  ASSERT_EQ(g.RewardNumber, 4);
  g.RewardAskNo();
  EXPECT_EQ(CueNumbers(), std::vector<std::int32_t>{19});
  EXPECT_FALSE(Obj("AskPanel").activeSelf());
  // The code outlives the panel: a RewardNumber other than 0 does not mean that an offer is still
  // on screen.
  EXPECT_EQ(g.RewardNumber, 4);
  ExpectTempo(g, 120);
}

}  // namespace
}  // namespace zoki::testing
