// The title rhythm and the beat clock: when each step fires, the drum groove, tempo and score.
#include "board/guitar.hpp"
#include "game_fixture.hpp"

namespace zoki::testing {
namespace {

// A frame of 1/64 s: sums of it are exact, so step boundaries fall where the arithmetic says.
constexpr float kDt = 1.0f / 64.0f;

class BeatClockTest : public GameTest {
 protected:
  void SetUp() override {
    Load();
    gm().TitleCallFlag = 1;  // no title rhythm in these tests
  }
  /// The drum and milestone cues, without walker or move cues.
  std::vector<std::int32_t> Groove() const {
    std::vector<std::int32_t> out;
    for (const Cue& c : cues) {
      if (c.number <= 8 || c.number == 15) out.push_back(c.number);
    }
    return out;
  }
  /// Runs frames until `bars` bar ends have passed.
  void Bars(int bars) {
    const std::int32_t until = gm().Score + bars;
    for (int guard = 0; gm().Score < until && guard < 100000; ++guard) engine.RunFrame(kDt);
  }
};

TEST_F(BeatClockTest, TitleRhythmAlternatesBassAndHatEveryQuarterSecond) {
  gm().TitleCallFlag = 0;
  Frames(46);  // 60 frames a second
  ASSERT_EQ(cues.size(), 3u);
  EXPECT_EQ(CueNumbers(), (std::vector<std::int32_t>{23, 22, 23}));
  EXPECT_NEAR(cues[0].time, 0.25, 1e-3);
  EXPECT_NEAR(cues[1].time, 0.50, 1e-3);
  EXPECT_NEAR(cues[2].time, 0.75, 1e-3);
  gm().TitleClick();  // cue 14, then silence from the title
  cues.clear();
  Frames(120);
  EXPECT_TRUE(cues.empty());
}

TEST_F(BeatClockTest, ALongTitleFrameTicksOnceAndCarriesTheRemainder) {
  gm().TitleCallFlag = 0;
  engine.RunFrame(0.6f);
  EXPECT_EQ(CueNumbers(), std::vector<std::int32_t>{23});
  EXPECT_NEAR(gm().TitleTime, 0.35f, 1e-6f);
  engine.RunFrame(kDt);
  EXPECT_EQ(CueNumbers(), (std::vector<std::int32_t>{23, 22}));
}

TEST_F(BeatClockTest, ARunStartedMidBarWaitsForTheNextBarStart) {
  Frames(76, kDt);  // 1.1875 s: 9.5 steps at 120
  EXPECT_FLOAT_EQ(gm().CurrentBeat, 9.5f);
  gm().NowBeatFlag = 1;
  Frames(51, kDt);
  EXPECT_TRUE(Groove().empty());
  engine.RunFrame(kDt);  // 6.5 steps (0.8125 s) later
  ASSERT_EQ(Groove(), std::vector<std::int32_t>{7});
  EXPECT_NEAR(cues.back().time, 2.0, 1e-9);
  EXPECT_EQ(gm().BPM, 121.0f);
  EXPECT_EQ(gm().BPMText->text, "121");
  EXPECT_EQ(gm().NowBeatFlag, 2);
  EXPECT_EQ(gm().CurrentTime, 0.0f);
}

TEST_F(BeatClockTest, FourBarCycleOfDrumVariantsWithItsFill) {
  gm().NowBeatFlag = 1;
  Bars(4);
  const std::vector<std::int32_t> expected{
      7, 8, 7, 8, 7, 8, 7, 8,  // Score 120: remainder 0
      0, 1, 0, 1, 0, 1, 0, 1,  // 121
      4, 6, 4, 6, 4, 6, 4, 6,  // 122
      4, 6, 4, 6, 4, 6, 3, 5,  // 123: the fill on the last two hits
  };
  EXPECT_EQ(Groove(), expected);
  EXPECT_EQ(gm().Score, 124);
  EXPECT_EQ(gm().BPM, 124.0f);
}

TEST_F(BeatClockTest, EveryStepFiresOnceInOrderAndTheBarEndRaisesTheScore) {
  gm().NowBeatFlag = 1;
  std::vector<std::int32_t> ladder;
  for (int i = 0; i < 200 && gm().Score == 120; ++i) {
    engine.RunFrame(kDt);
    if (ladder.empty() || ladder.back() != gm().NowBeatFlag) ladder.push_back(gm().NowBeatFlag);
  }
  std::vector<std::int32_t> expected;
  for (int v = 2; v <= 16; ++v) expected.push_back(v);
  expected.push_back(1);
  EXPECT_EQ(ladder, expected);
  EXPECT_EQ(gm().Score, 121);
  EXPECT_EQ(gm().BPM, 121.0f);  // one more than the score during a bar, equal after its end
}

TEST_F(BeatClockTest, TheBarAt150CallsOutAtStepEightAndEndsWithTheMilestone) {
  gm().BPM = 149.0f;
  gm().Score = 149;
  gm().NowBeatFlag = 1;
  Bars(1);
  EXPECT_EQ(Groove(), (std::vector<std::int32_t>{0, 1, 0, 1, 2, 0, 1, 0, 1, 15}));
}

TEST_F(BeatClockTest, MilestoneBarsAddOneWalkerEach) {
  struct Case {
    float bpmBefore;
    std::int32_t walkers;
  } cases[] = {{123.0f, 1}, {124.0f, 0}, {135.0f, 1}, {136.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpmBefore);
    SetUp();
    gm().BPM = c.bpmBefore;
    gm().Score = static_cast<std::int32_t>(c.bpmBefore);
    gm().NowBeatFlag = 1;
    Bars(1);
    std::int32_t active = 0;
    for (std::int32_t a : gm().EnemyActive) active += a;
    EXPECT_EQ(active, c.walkers);
  }
}

TEST_F(BeatClockTest, BarEndSummonsTheWalkersTheGuitarTookAndBringsItBack) {
  gm().VanishCount = 3;
  gm().GuitarGetBPM = 141;
  gm().GuitarScript->HitFlag = 1;
  gm().GuitarScript->MyImage->color = Color32(255, 255, 255, 0);
  gm().BPM = 140.0f;
  gm().Score = 140;
  gm().NowBeatFlag = 1;
  Bars(1);
  EXPECT_EQ(gm().VanishCount, 0);
  EXPECT_EQ(gm().EnemyActive, (std::vector<std::int32_t>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(gm().GuitarScript->HitFlag, 0);
  EXPECT_EQ(gm().GuitarScript->MyImage->color, Color32(255, 255, 255, 255));
}

TEST_F(BeatClockTest, TheGuitarComesBackOnlyAtItsOwnTempo) {
  for (float bpmBefore : {139.0f, 141.0f}) {
    SetUp();
    gm().GuitarGetBPM = 141;
    gm().GuitarScript->HitFlag = 1;
    gm().BPM = bpmBefore;
    gm().Score = static_cast<std::int32_t>(bpmBefore);
    gm().NowBeatFlag = 1;
    Bars(1);
    EXPECT_EQ(gm().GuitarScript->HitFlag, 1) << bpmBefore + 1.0f;
  }
}

TEST_F(BeatClockTest, AFrameThatSkipsAWholeStepWindowStallsTheLadderForABar) {
  gm().CurrentTime = 0.4875f;  // CurrentBeat 3.9 at 120
  gm().NowBeatFlag = 5;        // waiting for step 4
  engine.RunFrame(0.1625f);    // to 5.2
  EXPECT_NEAR(gm().CurrentBeat, 5.2f, 1e-4f);
  EXPECT_EQ(gm().NowBeatFlag, 5);
  // Nothing until the free clock comes round to step 4 again, one bar later.
  int frames = 0;
  while (gm().NowBeatFlag == 5 && frames < 1000) {
    engine.RunFrame(kDt);
    ++frames;
  }
  EXPECT_EQ(Groove(), std::vector<std::int32_t>{7});
  EXPECT_NEAR(gm().CurrentBeat, 4.0f, 0.2f);
  EXPECT_EQ(gm().Score, 120);
  EXPECT_EQ(gm().BPM, 120.0f);
}

TEST_F(BeatClockTest, StepCuesArePlacedOnTheBarsOwnGrid) {
  gm().NowBeatFlag = 1;
  engine.RunFrame(0.02f);  // step 0: the bar's time starts at this frame
  ASSERT_EQ(gm().NowBeatFlag, 2);
  EXPECT_DOUBLE_EQ(gm().StepLateness(), 0.0);
  engine.RunFrame(0.13f);  // step 1 (from 0.124 s at 121)
  engine.RunFrame(0.13f);  // into step 2, which began at 2 × 15 / 121 s of the bar's time
  ASSERT_EQ(gm().NowBeatFlag, 4);
  const double stepStart = 2.0 * 15.0 / 121.0;
  EXPECT_NEAR(gm().StepLateness(), 0.26 - stepStart, 1e-6);
  // A walker that plays this step a frame later reaches back by that frame too.
  engine.RunFrame(0.01f);
  EXPECT_NEAR(gm().StepLateness(), 0.27 - stepStart, 1e-6);
}

}  // namespace
}  // namespace zoki::testing
