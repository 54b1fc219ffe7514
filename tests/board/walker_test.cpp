// The walkers: when each kind enters, where, how it steps along its lane, what it plays and
// flashes, when it is spent and replaced, and that it freezes once a run has ended.
#include <string>

#include "board_fixture.hpp"

namespace zoki::board_test {
namespace {

struct KindSpec {
  const char* pattern;  // sixteenths 0..15 in groups of four
  std::int32_t cue;
  std::int32_t flashColour;
};
// The kind table, written out again from the design rather than taken from the game's code.
const KindSpec kKinds[10] = {
    {"1000 1000 1000 1000", 23, 1}, {"0010 0010 0010 0010", 22, 2}, {"1000 0000 1000 0000", 19, 3},
    {"0000 0000 0000 1010", 17, 4}, {"1010 0000 0000 1010", 20, 5}, {"1001 0010 0000 1000", 24, 1},
    {"0011 0011 0000 0000", 22, 2}, {"0000 0010 1000 0000", 19, 3}, {"1010 0000 0000 0000", 18, 4},
    {"0000 0000 1101 0010", 21, 5},
};
constexpr int kFlashRgb[5][3] = {{214, 0, 196}, {0, 191, 255}, {206, 241, 0}, {255, 0, 12}, {0, 204, 129}};

bool Marked(const KindSpec& k, int sixteenth) {
  const std::string p = k.pattern;
  return p[static_cast<std::size_t>(sixteenth + sixteenth / 4)] == '1';
}

struct Beat {
  int bar, sixteenth;
  bool operator==(const Beat&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Beat& b) { return os << "bar " << b.bar << " sixteenth " << b.sixteenth; }

/// The eight moves of a walker whose first processed sixteenth is `first` (bar 0).
std::vector<Beat> ExpectedMoves(const KindSpec& k, int first) {
  std::vector<Beat> moves;
  for (int bar = 0; moves.size() < 8; ++bar) {
    for (int s = bar == 0 ? first : 0; s < 15 && moves.size() < 8; ++s) {
      if (Marked(k, s)) moves.push_back({bar, s});
    }
  }
  return moves;
}

class WalkerTest : public BoardTest {
 protected:
  static constexpr float kFine = 1.0f / 240.0f;  // about thirty frames to a sixteenth

  /// A run with no walker but the ones a test places, at tempos past the milestones that add
  /// walkers; contacts are ignored so that walkers may cross the figure's cell.
  void StartEmptyRun() {
    Load(1);
    gm().TitleClick();
    zoki().HitFlag = 1;
    gm().BPM = 140.0f;
    gm().Score = 140;
    gm().NowBeatFlag = 1;
    cues.clear();
  }
  int Bar(float startBpm) { return static_cast<int>(gm().BPM - startBpm); }
};

struct Observed {
  std::vector<Beat> moves;
  std::vector<std::int32_t> cells;
  int cueCount = 0;
  bool spent = false;
  Beat spentAt{};
};

TEST_F(WalkerTest, EveryKindEntersStepsAndIsSpentOnItsPattern) {
  struct Case {
    std::int32_t kind;
    int first;  // the first sixteenth the walker processes
  };
  std::vector<Case> cases;
  for (std::int32_t k = 1; k <= 10; ++k) cases.push_back({k, 0});
  cases.push_back({1, 1});  // created after sixteenth 0 had passed
  cases.push_back({6, 5});
  cases.push_back({10, 9});

  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", first sixteenth " << c.first);
    const KindSpec& kind = kKinds[c.kind - 1];
    const std::int32_t lane = (c.kind - 1) % 5 + 1;
    StartEmptyRun();
    RunToFlag(c.first + 2, kFine);
    const float startBpm = gm().BPM;
    const std::uint64_t id = PlaceWalker(c.kind);
    engine.random.Force({lane});  // Attend's draw at the entry

    Observed seen;
    std::int32_t lastPos = 0;
    struct FadeCheck {
      std::uint64_t frame;
      std::int32_t cell;
    };
    std::vector<FadeCheck> fades;
    for (int frame = 0; frame < 240 * 10 && !seen.spent; ++frame) {
      const std::size_t cuesBefore = cues.size();
      Frame(kFine);
      for (std::size_t i = cuesBefore; i < cues.size(); ++i) seen.cueCount += cues[i].cue == kind.cue ? 1 : 0;
      const Beat now{Bar(startBpm), gm().NowBeatFlag - 2};
      Enemy* e = WalkerByOrder(id);
      if (!e) {
        seen.spent = true;
        seen.spentAt = now;
        break;
      }
      for (const FadeCheck& f : fades) {
        // Twenty frames after its move, still within the same sixteenth, the cell has faded by
        // a stage: the walker flashed it once, not once a frame.
        if (f.frame == engine.time.frameCount) {
          EXPECT_LT(Alpha(CellImage(f.cell)), 215) << "cell " << f.cell;
        }
      }
      if (e->EnemyPosition == 0) {
        EXPECT_EQ(Alpha(*e->MyImage), 0) << "visible before its first move";
        continue;
      }
      if (e->EnemyPosition != lastPos) {
        seen.moves.push_back(now);
        seen.cells.push_back(e->EnemyPosition);
        lastPos = e->EnemyPosition;
        EXPECT_EQ(Alpha(*e->MyImage), 255);
        const Image& cell = CellImage(e->EnemyPosition);
        const int* rgb = kFlashRgb[kind.flashColour - 1];
        EXPECT_EQ(cell.color, Color32(rgb[0], rgb[1], rgb[2], 215)) << "flash on cell " << e->EnemyPosition;
        fades.push_back({engine.time.frameCount + 20, e->EnemyPosition});
      }
      const Vec3 at = e->gameObject().position();
      const Vec3 want = CellWorld(e->EnemyPosition);
      EXPECT_NEAR(at.x, want.x, 1e-4f);
      EXPECT_NEAR(at.y, want.y, 1e-4f);
    }

    const std::vector<Beat> expected = ExpectedMoves(kind, c.first);
    EXPECT_EQ(seen.moves, expected);
    std::vector<std::int32_t> cells;
    for (std::int32_t n = 0; n < 8; ++n) cells.push_back(board::EntryCell(lane) + n);
    EXPECT_EQ(seen.cells, cells) << "enters on 8L - 7 and walks its own lane to 8L";
    EXPECT_EQ(seen.cueCount, 8) << "one cue a move";
    ASSERT_TRUE(seen.spent);
    EXPECT_EQ(seen.spentAt, (Beat{expected.back().bar + 1, 0})) << "spent at the first sixteenth after its last bar";
    // Spent: kind and lane freed, and a replacement waits at the spawn point.
    EXPECT_EQ(gm().EnemyPositionActive, (std::vector<std::int32_t>(5, 0)));
    const std::vector<Enemy*> now = Walkers();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0]->EnemyPosition, 0);
    EXPECT_EQ(now[0]->kind(), 1) << "the replacement comes from the first free pair";
    if (c.kind != 1) {
      EXPECT_EQ(gm().EnemyActive[static_cast<std::size_t>(c.kind - 1)], 0);
    }
  }
}

TEST_F(WalkerTest, AKindSevenLeavesTwoFlashesRunningOnNeighbouringCells) {
  StartEmptyRun();
  RunToFlag(2, kFine);
  PlaceWalker(7);
  engine.random.Force({2});
  RunToFlag(4, kFine);  // sixteenth 2: enters on 9
  RunToFlag(5, kFine);  // sixteenth 3: on to 10, one sixteenth later
  Frame(kFine);
  EXPECT_EQ(Alpha(CellImage(10)), 215);
  EXPECT_EQ(Alpha(CellImage(9)), 107) << "the first flash is half faded";
}

TEST_F(WalkerTest, AfterTheRunEndsNoWalkerMovesSoundsOrIsSpent) {
  StartEmptyRun();
  RunToFlag(2);
  PlaceWalker(1);
  PlaceWalker(4);
  PlaceWalker(9);
  engine.random.Force({1, 2, 4});
  RunToFlag(6);  // sixteenth 4: kinds 1 and 9 are on the board, kind 4 still waits
  std::vector<std::int32_t> before;
  for (Enemy* e : Walkers()) before.push_back(e->EnemyPosition);
  gm().NowBeatFlag = 0;  // as the run-ending contact does
  cues.clear();
  Frame(kDt, 60 * 6);  // over three bars' time
  std::vector<std::int32_t> after;
  for (Enemy* e : Walkers()) after.push_back(e->EnemyPosition);
  EXPECT_EQ(after, before);
  EXPECT_EQ(before, (std::vector<std::int32_t>{2, 0, 10}));
  EXPECT_TRUE(cues.empty());
  EXPECT_EQ(gm().NowBeatFlag, 0);
}

}  // namespace
}  // namespace zoki::board_test
