// The figure and a walker touch exactly when they share a cell: a walker stepping onto the
// figure, or the figure stepping onto a walker, ends the run; standing next to one does not.
#include "board_fixture.hpp"

namespace zoki::board_test {
namespace {

class ContactTest : public BoardTest {};

TEST_F(ContactTest, AWalkerSteppingOntoTheFigureEndsTheRun) {
  StartRun(1, 120);  // one kind 1 walker; the figure on 20
  engine.random.Force({3});  // it enters lane 3: 17, 18, 19 and 20 on sixteenths 0, 4, 8, 12
  Enemy* w = Walkers()[0];
  RunToFlag(10);
  ASSERT_EQ(w->EnemyPosition, 19);
  RunToFlag(13);  // three sixteenths on the neighbouring cell
  EXPECT_EQ(zoki().HitFlag, 0);
  RunToFlag(14);
  ASSERT_EQ(w->EnemyPosition, 20);
  const float bpm = gm().BPM;
  const std::int32_t score = gm().Score;
  Frame();  // the physics sees the overlap at the start of the next frame
  EXPECT_EQ(zoki().HitFlag, 1);
  EXPECT_EQ(gm().NowBeatFlag, 0);
  EXPECT_EQ(CountCue(9), 1);

  // The run is over: nothing moves, the clock's steps stop, moves are refused.
  cues.clear();
  gm().UpPush();
  gm().LeftPush();
  EXPECT_EQ(gm().ZokiPosition, 20);
  engine.random.Force({21});  // the game over shows the result without an advert
  Frame(kDt, 120);
  EXPECT_EQ(w->EnemyPosition, 20);
  EXPECT_EQ(gm().BPM, bpm);
  EXPECT_EQ(gm().Score, score);
  EXPECT_TRUE(cues.empty()) << "no drum, walker, move or second contact cue; the first is cue " << cues[0].cue;
  EXPECT_TRUE(gm().GameoverGroup->activeSelf());
  EXPECT_EQ(gm().HighScore_Normal, 121);
}

TEST_F(ContactTest, TheFigureSteppingOntoAWalkerEndsTheRun) {
  StartRun(1, 120);
  engine.random.Force({2});  // lane 2: the walker reaches 12, above the figure, at sixteenth 12
  Enemy* w = Walkers()[0];
  RunToFlag(14);
  ASSERT_EQ(w->EnemyPosition, 12);
  Frame(kDt, 3);
  EXPECT_EQ(zoki().HitFlag, 0) << "a walker on the cell above does not touch";
  engine.input.QueueKey(Key::Up, true);
  engine.input.QueueKey(Key::Up, false);
  Frame();
  ASSERT_EQ(gm().ZokiPosition, 12);
  Frame();
  EXPECT_EQ(zoki().HitFlag, 1);
  EXPECT_EQ(gm().NowBeatFlag, 0);
}

}  // namespace
}  // namespace zoki::board_test
