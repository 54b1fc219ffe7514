// The figure's four moves: where each one is refused, what it plays, where the figure lands.
#include <functional>

#include "board_fixture.hpp"

namespace zoki::board_test {
namespace {

class MovesTest : public BoardTest {};

struct Op {
  const char* name;
  void (GameManager::*push)();
  std::int32_t delta;
  std::int32_t cue;
};
constexpr Op kOps[] = {{"Up", &GameManager::UpPush, -8, 25},
                       {"Down", &GameManager::DownPush, 8, 25},
                       {"Left", &GameManager::LeftPush, 1, 26},
                       {"Right", &GameManager::RightPush, -1, 26}};

// Whether the board's edges and the difficulty's entry zone let the move through, told by rows
// and columns rather than by the cell lists the game checks.
bool Allowed(const Op& op, std::int32_t cell, std::int32_t difficulty) {
  const std::int32_t row = board::RowOf(cell);
  const std::int32_t column = board::ColumnOf(cell);
  if (op.delta == -8) return row > 1;
  if (op.delta == 8) return row < 5;
  if (op.delta == 1) return column < 8;
  return column > difficulty + 3;
}

TEST_F(MovesTest, EveryMoveFromEveryCellOfTheAllowedArea) {
  for (std::int32_t d = 0; d <= 2; ++d) {
    Load(d);
    GameManager& g = gm();
    g.NowBeatFlag = 1;
    for (std::int32_t cell = 1; cell <= board::kCells; ++cell) {
      if (board::ColumnOf(cell) < d + 3) continue;  // the figure never stands there
      for (const Op& op : kOps) {
        SCOPED_TRACE(testing::Message() << "difficulty " << d << ", " << op.name << " from " << cell);
        g.ZokiPosition = cell;
        cues.clear();
        (g.*op.push)();
        if (Allowed(op, cell, d)) {
          EXPECT_EQ(g.ZokiPosition, cell + op.delta);
          ASSERT_EQ(cues.size(), 1u);
          EXPECT_EQ(cues[0].cue, op.cue);
          const Vec3 at = g.Zoki->position();
          const Vec3 want = CellWorld(cell + op.delta);
          EXPECT_NEAR(at.x, want.x, 1e-4f);
          EXPECT_NEAR(at.y, want.y, 1e-4f);
          EXPECT_GE(board::ColumnOf(g.ZokiPosition), d + 3) << "left the allowed area";
        } else {
          EXPECT_EQ(g.ZokiPosition, cell);
          EXPECT_TRUE(cues.empty()) << "a refused move played cue " << cues[0].cue;
        }
      }
    }
  }
}

TEST_F(MovesTest, StartCellsAndTheirFirstMoves) {
  struct Case {
    std::int32_t difficulty, start;
  };
  for (const Case c : {Case{0, 19}, Case{1, 20}, Case{2, 21}}) {
    SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty);
    StartRun(c.difficulty);
    EXPECT_EQ(gm().ZokiPosition, c.start);
    gm().RightPush();  // the start cell is on the column the figure may not pass
    EXPECT_EQ(gm().ZokiPosition, c.start);
    EXPECT_TRUE(cues.empty());
    gm().LeftPush();
    EXPECT_EQ(gm().ZokiPosition, c.start + 1);
    EXPECT_EQ(CountCue(26), 1);
  }
}

TEST_F(MovesTest, TwoKeysInOneFrameActInTheOrderUpDownLeftRight) {
  StartRun(1);
  engine.input.QueueKey(Key::Left, true);  // queued first, handled after up
  engine.input.QueueKey(Key::Up, true);
  engine.input.QueueKey(Key::Left, false);
  engine.input.QueueKey(Key::Up, false);
  Frame();
  EXPECT_EQ(gm().ZokiPosition, 13);  // 20 up to 12, then left to 13
  std::vector<std::int32_t> moveCues;
  for (const CueEvent& c : cues) {
    if (c.cue == 25 || c.cue == 26) moveCues.push_back(c.cue);
  }
  EXPECT_EQ(moveCues, (std::vector<std::int32_t>{25, 26}));
}

TEST_F(MovesTest, KeysDoNothingWhileNoRunIsUnderWay) {
  Load(1);
  for (Key k : {Key::Up, Key::Down, Key::Left, Key::Right, Key::Space}) {
    engine.input.QueueKey(k, true);
    engine.input.QueueKey(k, false);
  }
  Frame();
  EXPECT_EQ(gm().ZokiPosition, 20);
  EXPECT_TRUE(cues.empty());
  for (const Op& op : kOps) (gm().*op.push)();
  EXPECT_EQ(gm().ZokiPosition, 20);
  EXPECT_TRUE(cues.empty());
}

}  // namespace
}  // namespace zoki::board_test
