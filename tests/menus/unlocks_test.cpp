// Unlock states: the progression rules start-up applies, the drawing of the buttons by state, and
// the sound answer of the 140 and 180 buttons.
#include <map>
#include <string>
#include <vector>

#include "menus/menu_fixture.hpp"

namespace zoki::testing {
namespace {

using UnlocksTest = MenuTest;

// Drives both the clearing and the checking of states below. A key added here also needs an entry
// in StateOf and in Defaults, because both maps are read with at(), which throws on a missing key.
const char* const kStateKeys[] = {"Lock_Easy",      "Lock_Normal",    "Lock_Hard",   "Lock140_Easy", "Lock180_Easy",
                                  "Lock140_Normal", "Lock180_Normal", "Lock140_Hard", "Lock180_Hard"};

// Reads the live field that belongs to a store key, so a test can loop over keys and compare the
// game's memory with the store. The map is built from the fields on each call and is therefore
// always current.
std::int32_t StateOf(const GameManager& g, const std::string& key) {
  const std::map<std::string, std::int32_t> states = {
      {"Lock_Easy", g.Lock_Easy},           {"Lock_Normal", g.Lock_Normal},       {"Lock_Hard", g.Lock_Hard},
      {"Lock140_Easy", g.Lock140_Easy},     {"Lock180_Easy", g.Lock180_Easy},     {"Lock140_Normal", g.Lock140_Normal},
      {"Lock180_Normal", g.Lock180_Normal}, {"Lock140_Hard", g.Lock140_Hard},     {"Lock180_Hard", g.Lock180_Hard}};
  return states.at(key);
}

// States run from 0, locked, through 1, unlockable, to 2, open. One row gives the scores and
// states on disk before start-up and the full set of states expected after it.
struct RuleCase {
  const char* what;
  std::int32_t easy, normal, hard;            // stored high scores
  std::map<std::string, std::int32_t> stored;  // stored states; the rest absent
  std::map<std::string, std::int32_t> after;   // every state after start-up
};

// Fresh-install defaults: Easy 1, Normal 2, Hard 0, every tempo 0.
std::map<std::string, std::int32_t> Defaults(std::map<std::string, std::int32_t> changes) {
  std::map<std::string, std::int32_t> s = {{"Lock_Easy", 1},      {"Lock_Normal", 2},    {"Lock_Hard", 0},
                                           {"Lock140_Easy", 0},   {"Lock180_Easy", 0},   {"Lock140_Normal", 0},
                                           {"Lock180_Normal", 0}, {"Lock140_Hard", 0},   {"Lock180_Hard", 0}};
  // Lays a row's changes over the defaults, so the row names only what differs. A misspelt key
  // would be added without complaint and never checked, because the test looks up only the keys of
  // kStateKeys.
  for (const auto& [k, v] : changes) s[k] = v;
  return s;
}

// On each difficulty a score of 150 makes tempo 140 unlockable and 200 does the same for 180,
// while Hard itself opens to the offer at 150 on Normal. So 199 on Easy raises Lock140_Easy to 1
// and leaves Lock180_Easy at 0. With 100 on Normal and 300 on Hard, both of Hard's tempos rise but
// Lock_Hard stays 0.
TEST_F(UnlocksTest, ProgressionRulesRaiseLockedChoicesByTheScoresAndPersistEachChange) {
  const RuleCase cases[] = {
      {"just short of every threshold", 149, 149, 149, {}, Defaults({})},
      {"150 everywhere: the 140s, and Hard by the Normal score",
       150, 150, 150, {},
       Defaults({{"Lock140_Easy", 1}, {"Lock140_Normal", 1}, {"Lock140_Hard", 1}, {"Lock_Hard", 1}})},
      {"199 and 200", 199, 200, 200, {},
       Defaults({{"Lock140_Easy", 1}, {"Lock140_Normal", 1}, {"Lock140_Hard", 1}, {"Lock180_Normal", 1},
                 {"Lock180_Hard", 1}, {"Lock_Hard", 1}})},
      {"Hard goes by the Normal score, not its own", 0, 100, 300, {},
       Defaults({{"Lock140_Hard", 1}, {"Lock180_Hard", 1}})},
      {"Easy locked becomes unlockable whatever the scores", 0, 0, 0, {{"Lock_Easy", 0}}, Defaults({})},
      {"Normal is always opened", 0, 0, 0, {{"Lock_Normal", 0}}, Defaults({})},
      {"Normal unlockable is opened too", 0, 0, 0, {{"Lock_Normal", 1}}, Defaults({})},
      {"open states are never lowered", 300, 300, 300,
       {{"Lock_Easy", 2}, {"Lock_Hard", 2}, {"Lock140_Easy", 2}, {"Lock180_Normal", 2}, {"Lock180_Hard", 2}},
       Defaults({{"Lock_Easy", 2}, {"Lock_Hard", 2}, {"Lock140_Easy", 2}, {"Lock140_Normal", 1}, {"Lock140_Hard", 1},
                 {"Lock180_Easy", 1}, {"Lock180_Normal", 2}, {"Lock180_Hard", 2}})},
      {"unlockable states stay without the scores", 0, 0, 0,
       {{"Lock_Hard", 1}, {"Lock140_Normal", 1}, {"Lock180_Easy", 1}},
       Defaults({{"Lock_Hard", 1}, {"Lock140_Normal", 1}, {"Lock180_Easy", 1}})},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetPersisted();
    // One store serves all the rows, so states left by the row before must go first; otherwise a
    // key meant to be absent would still hold an old value.
    for (const char* key : kStateKeys) store.DeleteKey(key);
    for (const auto& [k, v] : c.stored) store.SetInt(k, v);
    store.SetInt("HighScore_Easy", c.easy);
    store.SetInt("HighScore_Normal", c.normal);
    store.SetInt("HighScore_Hard", c.hard);
    // No layout to apply: whatever reaches the file at start-up, the rules saved themselves.
    store.SetInt("Control", 7);
    Load();
    for (const char* key : kStateKeys) {
      const std::int32_t want = c.after.at(key);
      EXPECT_EQ(StateOf(gm(), key), want) << key;
      const bool stored = c.stored.count(key) != 0;
      // A change is measured from where start-up began: the stored state, or the default when
      // there was none. A stored Lock_Easy of 0 that ends as 1 has changed and must be on disk,
      // while an absent Lock_Normal that stays at its default of 2 has not and must remain absent.
      const bool changed = (stored ? c.stored.at(key) : Defaults({}).at(key)) != want;
      // A changed state is on disk; an unchanged default is not written at all.
      if (changed) {
        EXPECT_EQ(Persisted(key), want) << key;
      } else if (!stored) {
        // A state that was stored and stays as it was meets neither branch: its key is in the
        // store anyway, so its presence would prove nothing.
        EXPECT_FALSE(store.HasKey(key)) << key;
      }
    }
  }
}

TEST_F(UnlocksTest, AFreshInstallDrawsEasyAsAnAdvertAtFullOpacityAndHardAndTheTemposLocked) {
  Load();
  GameManager& g = gm();
  EXPECT_EQ(g.EasyImage->sprite->name, "Easy_Ad");
  // Normal is the chosen difficulty here, so the full alpha on Easy comes from its unlockable
  // state and not from the highlight.
  EXPECT_EQ(Rgba(g.EasyImage->color), Rgba(White(255)));
  EXPECT_EQ(g.NormalImage->sprite->name, "NormalSprite");
  EXPECT_EQ(g.HardImage->sprite->name, "Hard_Lock");
  EXPECT_EQ(g.BPM140->sprite->name, "BPM140_Lock");
  EXPECT_EQ(g.BPM180->sprite->name, "BPM180_Lock");
}

TEST_F(UnlocksTest, LockCheckDrawsEachButtonByItsStateAndOnlyTheAdvertIsForcedOpaque) {
  Load();
  GameManager& g = gm();
  struct Case {
    std::int32_t state;
    const char* easy;
    const char* bpm140;
    int alphaAfter;  // from a button at alpha 127
  } cases[] = {
      {0, "Easy_Lock", "BPM140_Lock", 127},
      {1, "Easy_Ad", "BPM140_Ad", 255},
      {2, "EasySprite", "BPM140Sprite", 127},
      {5, "Untouched", "Untouched", 127},  // a value the game never writes leaves the button alone
  };
  // A marker picture that the game does not have. Each row puts it on both buttons first, so
  // finding it afterwards shows that LockCheck left the sprite alone.
  Sprite untouched;
  untouched.name = "Untouched";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    for (Image* image : {g.EasyImage, g.BPM140}) {
      image->sprite = &untouched;
      image->color = White(127);
    }
    // With Normal current, the 140 button follows Lock140_Normal, while the Easy button follows
    // Lock_Easy whatever the difficulty is. One value can thus drive both buttons in each row.
    g.Difficulty = 1;
    g.Lock_Easy = c.state;
    g.Lock140_Normal = c.state;
    g.LockCheck();
    EXPECT_EQ(g.EasyImage->sprite->name, c.easy);
    // States 0 and 2 keep the alpha of 127 set above: LockCheck does not restore the highlight, it
    // only forces an unlockable button to 255. Dimming the others is left to the code that handles
    // the choice.
    EXPECT_EQ(Rgba(g.EasyImage->color), Rgba(White(c.alphaAfter)));
    EXPECT_EQ(g.BPM140->sprite->name, c.bpm140);
    EXPECT_EQ(Rgba(g.BPM140->color), Rgba(White(c.alphaAfter)));
  }
}

TEST_F(UnlocksTest, LockCheckShowsTheTempoStatesAndScoreOfTheCurrentDifficultyOnly) {
  // Three different scores, so the label tells which one was read. All are below 150, so the
  // start-up rules raise no tempo.
  store.SetInt("HighScore_Easy", 11);
  store.SetInt("HighScore_Normal", 22);
  store.SetInt("HighScore_Hard", 33);
  Load();
  GameManager& g = gm();
  // Each difficulty's pair of tempo states is distinct, so a wrong lookup shows.
  g.Lock140_Easy = 2;
  g.Lock180_Easy = 1;
  g.Lock140_Normal = 1;
  g.Lock180_Normal = 0;
  g.Lock140_Hard = 0;
  g.Lock180_Hard = 2;
  struct Case {
    std::int32_t difficulty;
    // The expected pictures are those of the pairs set above, 140 first: Easy 2 and 1, Normal 1
    // and 0, Hard 0 and 2. Swapping the two tempos or taking another difficulty would change at
    // least one picture.
    const char *bpm140, *bpm180, *label;
  } cases[] = {{0, "BPM140Sprite", "BPM180_Ad", "HIGHSCORE\n11"},
               {1, "BPM140_Ad", "BPM180_Lock", "HIGHSCORE\n22"},
               {2, "BPM140_Lock", "BPM180Sprite", "HIGHSCORE\n33"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difficulty);
    g.Difficulty = c.difficulty;
    g.LockCheck();
    EXPECT_EQ(g.BPM140->sprite->name, c.bpm140);
    EXPECT_EQ(g.BPM180->sprite->name, c.bpm180);
    EXPECT_EQ(g.HighScoreText->text, c.label);
  }
  // A difficulty outside the three: the difficulty buttons are drawn, nothing else is touched.
  g.Difficulty = 3;
  // Without this change the Hard button would look the same before and after, and the test could
  // not tell that it was drawn again.
  g.Lock_Hard = 1;
  g.LockCheck();
  EXPECT_EQ(g.HardImage->sprite->name, "Hard_Ad");
  // This picture and the score of 33 are left over from the last row, Hard. They show that
  // difficulty 3 reaches neither the tempo buttons nor the label.
  EXPECT_EQ(g.BPM140->sprite->name, "BPM140_Lock");
  EXPECT_EQ(g.HighScoreText->text, "HIGHSCORE\n33");
}

TEST_F(UnlocksTest, TheTempoButtonsSoundRefusalOnlyWhenTheirStateIsLocked) {
  Load();
  GameManager& g = gm();
  for (std::int32_t d = 0; d < 3; ++d) {
    for (std::int32_t state : {0, 1, 2}) {
      SCOPED_TRACE("difficulty " + std::to_string(d) + " state " + std::to_string(state));
      // The other difficulties hold the opposite answer, so only the current one may count.
      const std::int32_t other = state == 0 ? 2 : 0;
      // Pointers to the fields, indexed by difficulty, let the loop below set all six tempo states
      // for each combination.
      std::int32_t* s140[3] = {&g.Lock140_Easy, &g.Lock140_Normal, &g.Lock140_Hard};
      std::int32_t* s180[3] = {&g.Lock180_Easy, &g.Lock180_Normal, &g.Lock180_Hard};
      for (std::int32_t i = 0; i < 3; ++i) {
        *s140[i] = i == d ? state : other;
        *s180[i] = i == d ? state : other;
      }
      // Set after the states and without LockCheck, so the sound methods must work from the
      // difficulty and the states themselves and not from what is drawn.
      g.Difficulty = d;
      ClearCues();
      g.BPM140SE();
      g.BPM180SE();
      // An unlockable tempo sounds like an open one, since pressing it leads to an offer and not
      // to a refusal. Only state 0 gives cue 19, and both buttons are called, so two equal cues
      // are expected.
      const std::int32_t want = state == 0 ? 19 : 18;
      EXPECT_EQ(CueNumbers(), (std::vector<std::int32_t>{want, want}));
    }
  }
}

}  // namespace
}  // namespace zoki::testing
