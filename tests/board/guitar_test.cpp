// The guitar on cell 24: taking it clears the board, the cleared walkers come back at the bar
// end, and the guitar itself twenty bars later.
#include "board_fixture.hpp"

namespace zoki::board_test {
namespace {

class GuitarTest : public BoardTest {
 protected:
  /// A run with no walkers but those a test places, in which no contact ends the run.
  void SetUp() override {
    Load(1);
    gm().TitleClick();
    zoki().HitFlag = 1;
    gm().NowBeatFlag = 1;
    cues.clear();
  }
  void ExpectBookkeepingEmpty() {
    EXPECT_EQ(gm().EnemyActive, (std::vector<std::int32_t>(10, 0)));
    EXPECT_EQ(gm().EnemyPositionActive, (std::vector<std::int32_t>(5, 0)));
  }
  std::vector<std::int32_t> Kinds() {
    std::vector<std::int32_t> out;
    for (Enemy* e : Walkers()) out.push_back(e->kind());
    return out;
  }
};

TEST_F(GuitarTest, TakingItRemovesEveryWalkerAndTheBarEndSummonsAsManyAgain) {
  PlaceWalker(1);
  PlaceWalker(2);
  PlaceWalker(4);  // still waiting unseen at sixteenth 3
  engine.random.Force({1, 2});
  RunToFlag(5);
  ASSERT_EQ(Walkers()[0]->EnemyPosition, 1);
  ASSERT_EQ(Walkers()[1]->EnemyPosition, 9);
  ASSERT_EQ(Walkers()[2]->EnemyPosition, 0);
  const std::vector<const Sprite*> gauge{gm().Gauge[0]->sprite, gm().Gauge[1]->sprite};
  for (int i = 0; i < 4; ++i) gm().LeftPush();  // 20 to the guitar cell
  ASSERT_EQ(gm().ZokiPosition, board::kGuitarCell);
  cues.clear();
  Frame();

  EXPECT_TRUE(Walkers().empty());
  EXPECT_EQ(gm().VanishCount, 3);
  EXPECT_EQ(CountCue(16), 1);
  EXPECT_EQ(Alpha(*guitar().MyImage), 0);
  EXPECT_EQ(guitar().HitFlag, 1);
  EXPECT_EQ(gm().GuitarGetBPM, 121 + 20);
  ExpectBookkeepingEmpty();
  EXPECT_EQ((std::vector<const Sprite*>{gm().Gauge[0]->sprite, gm().Gauge[1]->sprite}), gauge) << "the gauge keeps its icons";

  // Standing on: nothing more until the bar end, which summons three from an empty board.
  RunToFlag(16);
  EXPECT_EQ(CountCue(16), 1);
  EXPECT_EQ(gm().VanishCount, 3);
  RunToFlag(1);
  EXPECT_EQ(Kinds(), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(gm().VanishCount, 0);
  EXPECT_EQ(gm().EnemyActive, (std::vector<std::int32_t>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(CountCue(16), 1);
}

TEST_F(GuitarTest, AWalkerTakenInTheFrameItIsSpentLeavesNothingBehind) {
  gm().NowBeatFlag = 0;
  PlaceWalker(2);
  Frame();  // its start-up
  Enemy& w = *Walkers()[0];
  // Done on the far end of lane 2, due to be spent at the next bar start.
  w.EnemyPosition = 16;
  w.EnemyLife = 0;
  w.EnemyBeatFlag = 15;
  gm().EnemyPositionActive[1] = 1;
  gm().NowBeatFlag = 1;
  gm().ZokiPosition = board::kGuitarCell;
  Frame();  // the bar start and the pickup in one frame
  ASSERT_EQ(gm().NowBeatFlag, 2);
  EXPECT_TRUE(Walkers().empty()) << "no replacement for a walker the guitar took";
  EXPECT_EQ(gm().VanishCount, 1);
  ExpectBookkeepingEmpty();
  RunToFlag(1);
  EXPECT_EQ(Kinds(), (std::vector<std::int32_t>{1}));
}

TEST_F(GuitarTest, TakenWithNoWalkersItStillHidesAndCounts) {
  RunToFlag(2);
  gm().ZokiPosition = board::kGuitarCell;
  Frame();
  EXPECT_EQ(CountCue(16), 1);
  EXPECT_EQ(guitar().HitFlag, 1);
  EXPECT_EQ(Alpha(*guitar().MyImage), 0);
  EXPECT_EQ(gm().GuitarGetBPM, 141);
  EXPECT_EQ(gm().VanishCount, 0);
  RunToFlag(1);
  EXPECT_TRUE(Walkers().empty());
}

TEST_F(GuitarTest, ThePickupBurstsOverTheCellAndFadesOutWithinHalfASecond) {
  RunToFlag(2);
  const Image& burst = *guitar().BurstImage;
  EXPECT_EQ(Alpha(burst), 0);
  gm().ZokiPosition = board::kGuitarCell;
  Frame();
  EXPECT_GT(Alpha(burst), 200);
  const float first = burst.gameObject().lossyScale().x;
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_GT(burst.gameObject().lossyScale().x, first);  // it grows as it fades
  EXPECT_LT(Alpha(burst), 240);
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(Alpha(burst), 0);
}

TEST_F(GuitarTest, TakenAt137ItReturnsAtTheEndOfTheBarAt157) {
  for (const bool stay : {false, true}) {
    SCOPED_TRACE(stay ? "standing on the guitar cell" : "walked away");
    SetUp();
    gm().BPM = 136.0f;  // the first bar plays at 137; no tempo milestone lies ahead
    gm().Score = 136;
    RunToFlag(2);
    ASSERT_EQ(gm().BPM, 137.0f);
    gm().ZokiPosition = board::kGuitarCell;
    Frame();
    ASSERT_EQ(gm().GuitarGetBPM, 157);
    if (!stay) gm().ZokiPosition = 23;
    for (int bar = 137; bar < 157; ++bar) {
      RunToFlag(1);
      ASSERT_EQ(gm().BPM, static_cast<float>(bar));
      EXPECT_EQ(guitar().HitFlag, 1) << "back too early, at the end of the bar at " << bar;
      RunToFlag(2);
    }
    EXPECT_EQ(CountCue(16), 1) << "staying on the cell takes nothing more";
    RunToFlag(1);
    ASSERT_EQ(gm().BPM, 157.0f);
    // Back in the frame of the bar end, shown, and in play from the next frame.
    EXPECT_EQ(guitar().HitFlag, 0);
    EXPECT_EQ(Alpha(*guitar().MyImage), 255);
    EXPECT_EQ(CountCue(16), 1);
    Frame();
    if (stay) {
      // Taken again in the next frame: the figure never left.
      EXPECT_EQ(CountCue(16), 2);
      EXPECT_EQ(guitar().HitFlag, 1);
      EXPECT_EQ(gm().GuitarGetBPM, 177);
      EXPECT_EQ(Alpha(*guitar().MyImage), 0);
    } else {
      EXPECT_EQ(guitar().HitFlag, 0);
      EXPECT_EQ(Alpha(*guitar().MyImage), 255);
      EXPECT_EQ(CountCue(16), 1);
    }
  }
}

}  // namespace
}  // namespace zoki::board_test
