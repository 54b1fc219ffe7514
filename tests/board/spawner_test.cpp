// The spawner's choice of kind and gauge slot, Attend's choice of lane, and Dice.
#include <algorithm>
#include <string>

#include "board_fixture.hpp"
#include "platform/log.hpp"

namespace zoki::board_test {
namespace {

// Forces the random draws the game is about to take, calls SummonEnemy, Attend or Dice directly,
// and compares the result with a worked-out choice. A summons is judged by the walkers present,
// the EnemyActive flags and the gauge icons, and Attend by its lane and the lane counters.
// Occupied kinds and lanes are set up by writing those flags and counters, so no walkers need to
// exist for them. A forced draw outside the range the game asks for shows up as an engine error,
// which lets the tests pin the ranges as well as the choices.
class SpawnerTest : public BoardTest {
 protected:
  void SetUp() override { Load(1); }

  /// Kinds of the walkers present, in creation order.
  std::vector<std::int32_t> Kinds() {
    std::vector<std::int32_t> out;
    for (Enemy* e : Walkers()) out.push_back(e->kind());
    return out;
  }
  // Slots count from 0 while kinds count from 1 and index GaugeSprite directly, so kind 3 in its
  // pair slot is Slot(2) showing Icon(3).
  const Sprite* Slot(std::size_t slot) { return gm().Gauge[slot]->sprite; }
  const Sprite* Icon(std::int32_t kind) { return gm().GaugeSprite[static_cast<std::size_t>(kind)]; }
};

TEST_F(SpawnerTest, UpTo150TheSummonsOfARunAreKindsOneToFiveInOrder) {
  for (std::int32_t bpm : {120, 140, 150}) {
    SCOPED_TRACE(testing::Message() << bpm << " BPM");
    Load(1);
    GameManager& g = gm();
    g.BPM = static_cast<float>(bpm);
    // The draw counter is compared as a difference, because loading the scene may already have
    // drawn.
    const std::uint64_t drawsBefore = engine.random.drawCount();
    for (int i = 0; i < 5; ++i) g.SummonEnemy();
    EXPECT_EQ(engine.random.drawCount(), drawsBefore) << "no coin is tossed up to 150";
    EXPECT_EQ(Kinds(), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(g.EnemyActive, (std::vector<std::int32_t>{1, 1, 1, 1, 1, 0, 0, 0, 0, 0}));
    for (std::size_t slot = 0; slot < 5; ++slot) EXPECT_EQ(Slot(slot), Icon(static_cast<std::int32_t>(slot) + 1)) << "slot " << slot;
    // Waiting at the spawn point, unseen, not yet in any lane.
    for (Enemy* e : Walkers()) {
      EXPECT_EQ(e->EnemyPosition, 0);
      EXPECT_EQ(e->gameObject().parent(), g.EnemyRepopPoint);
    }
    // A summons marks only the kind as taken; a lane is counted when Attend picks one.
    EXPECT_EQ(g.EnemyPositionActive, (std::vector<std::int32_t>(5, 0)));
  }
}

// Kinds k and k + 5 form a pair that shares slot k - 1, and either one on the board takes the
// pair. The first free pair is used: with 1 and 7 active, pairs 1 and 2 are taken, so pair 3 gives
// kind 3 in slot 2.
TEST_F(SpawnerTest, ThePairRuleByTempoAndKindsOnTheBoard) {
  struct Case {
    const char* what;
    float bpm;
    std::vector<std::int32_t> active;  // kinds on the board before the summons
    std::vector<std::int32_t> draws;   // forced draws, all of which must be used
    std::int32_t kind;
    std::size_t slot;
  };
  const Case cases[] = {
      {"exactly 150 takes the lower kind without a draw", 150.0f, {}, {}, 1, 0},
      {"above 150 a draw of 50 takes the lower kind", 151.0f, {}, {50}, 1, 0},
      {"above 150 a draw of 51 takes the upper kind", 151.0f, {}, {51}, 6, 0},
      {"kind 3 spent beside 1, 2, 4, 5", 140.0f, {1, 2, 4, 5}, {}, 3, 2},
      {"kind 3 spent beside 1, 2, 4, 5, above 150, upper", 200.0f, {1, 2, 4, 5}, {100}, 8, 2},
      {"kind 3 spent beside 1, 2, 4, 5, above 150, lower", 200.0f, {1, 2, 4, 5}, {1}, 3, 2},
      {"kinds 1 and 7 take pairs 1 and 2", 140.0f, {1, 7}, {}, 3, 2},
      {"upper kinds count for their pair", 140.0f, {6, 7, 8, 9}, {}, 5, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(1);
    GameManager& g = gm();
    g.BPM = c.bpm;
    // Only the flag is set, with no walker behind it, so Kinds() later lists just the summoned
    // one.
    for (std::int32_t k : c.active) g.EnemyActive[static_cast<std::size_t>(k - 1)] = 1;
    engine.random.Force(c.draws);
    g.SummonEnemy();
    EXPECT_EQ(engine.random.ForcedLeft(), 0u) << "the choice took fewer draws than expected";
    EXPECT_TRUE(engine.random.TakeError().empty());
    EXPECT_EQ(Kinds(), (std::vector<std::int32_t>{c.kind}));
    EXPECT_EQ(g.EnemyActive[static_cast<std::size_t>(c.kind - 1)], 1);
    EXPECT_EQ(Slot(c.slot), Icon(c.kind));
    // Draws left over from a failed case would otherwise feed the next one.
    engine.random.ClearForced();
  }
}

// The draw minus the number of kinds present gives the place among the free kinds in ascending
// order. With 2, 4, 6, 8 and 10 present, 1, 3, 5, 7 and 9 are free, so a draw of 8 takes the
// third, kind 5.
TEST_F(SpawnerTest, WithEveryPairTakenAnyFreeKindGoesToTheSixthSlot) {
  struct Case {
    std::vector<std::int32_t> active;
    std::int32_t draw;  // from (kinds on the board + 1)..10
    std::int32_t kind;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5}, 6, 6},
      {{1, 2, 3, 4, 5}, 10, 10},
      {{6, 2, 8, 4, 10}, 6, 1},
      {{6, 2, 8, 4, 10}, 8, 5},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "draw " << c.draw << " with " << c.active.size() << " kinds on the board");
    Load(1);
    GameManager& g = gm();
    for (std::int32_t k : c.active) g.EnemyActive[static_cast<std::size_t>(k - 1)] = 1;
    const std::vector<const Sprite*> before{Slot(0), Slot(1), Slot(2), Slot(3), Slot(4)};
    engine.random.Force({c.draw});
    g.SummonEnemy();
    EXPECT_TRUE(engine.random.TakeError().empty());
    EXPECT_EQ(Kinds(), (std::vector<std::int32_t>{c.kind}));
    EXPECT_EQ(g.EnemyActive[static_cast<std::size_t>(c.kind - 1)], 1);
    EXPECT_EQ(Slot(5), Icon(c.kind));
    const std::vector<const Sprite*> after{Slot(0), Slot(1), Slot(2), Slot(3), Slot(4)};
    EXPECT_EQ(after, before) << "the pair slots keep their icons";
  }
  // The draw is over the free kinds only: with five on the board, 5 is out of range.
  Load(1);
  // Kinds 1 to 5 take every pair, which forces the choice into the sixth-slot branch.
  for (std::size_t j = 0; j < 5; ++j) gm().EnemyActive[j] = 1;
  engine.random.Force({5});
  gm().SummonEnemy();
  EXPECT_FALSE(engine.random.TakeError().empty());
}

TEST_F(SpawnerTest, AllTenKindsOnTheBoardCreatesNothingAndSaysSo) {
  std::vector<std::string> lines;
  LogSink previous = SetLogSink([&](LogLevel, std::string_view m) { lines.emplace_back(m); });
  GameManager& g = gm();
  g.EnemyActive.assign(10, 1);
  const std::vector<const Sprite*> before{Slot(0), Slot(5)};
  g.SummonEnemy();
  // The sink writes to a local vector by reference, so the previous one goes back before any check
  // can leave the test.
  SetLogSink(previous);
  EXPECT_TRUE(Walkers().empty());
  EXPECT_EQ(g.EnemyActive, (std::vector<std::int32_t>(10, 1)));
  EXPECT_EQ((std::vector<const Sprite*>{Slot(0), Slot(5)}), before);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("all ten"), std::string::npos) << lines[0];
}

// With a free lane, the draw minus the number of taken lanes gives the place among the free ones:
// four taken and a draw of 5 pick the first free lane, here lane 1. With none free, the draw is
// the lane itself.
TEST_F(SpawnerTest, AttendPrefersFreeLanesAndCountsTheWalker) {
  struct Case {
    std::vector<std::int32_t> counters;
    std::int32_t draw;
    std::int32_t lane;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0}, 1, 1}, {{0, 0, 0, 0, 0}, 5, 5},
      // Lanes 1 and 3 taken: draws 3..5 pick 2, 4, 5.
      {{1, 0, 1, 0, 0}, 3, 2}, {{1, 0, 1, 0, 0}, 4, 4}, {{1, 0, 1, 0, 0}, 5, 5},
      {{0, 1, 1, 1, 1}, 5, 1},
      // All five taken: any lane, which then holds two.
      {{1, 1, 1, 1, 1}, 1, 1}, {{1, 1, 1, 1, 1}, 3, 3}, {{1, 1, 2, 1, 1}, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "draw " << c.draw);
    // One scene serves all cases, since each overwrites all five counters first.
    GameManager& g = gm();
    g.EnemyPositionActive = c.counters;
    engine.random.Force({c.draw});
    EXPECT_EQ(g.Attend(), c.lane);
    EXPECT_TRUE(engine.random.TakeError().empty());
    std::vector<std::int32_t> want = c.counters;
    // Attend adds the walker to the lane itself, so a caller must not count it again.
    want[static_cast<std::size_t>(c.lane - 1)] += 1;
    EXPECT_EQ(g.EnemyPositionActive, want);
  }
  // With lanes 1 and 3 taken the draw is from 3..5: 2 would be outside it.
  gm().EnemyPositionActive = {1, 0, 1, 0, 0};
  engine.random.Force({2});
  gm().Attend();
  EXPECT_FALSE(engine.random.TakeError().empty());
}

// The bound is inclusive: 50 succeeds on a draw of 50 and fails on 51, and 0 fails even on a draw
// of 1.
TEST_F(SpawnerTest, DiceSucceedsForDrawsUpToItsArgument) {
  struct Case {
    std::int32_t success, draw;
    bool result;
  };
  for (const Case c : {Case{50, 1, true}, Case{50, 50, true}, Case{50, 51, false}, Case{0, 1, false},
                       Case{100, 100, true}, Case{100, 1, true}}) {
    engine.random.Force({c.draw});
    EXPECT_EQ(gm().Dice(c.success), c.result) << "Dice(" << c.success << ") with " << c.draw;
    EXPECT_TRUE(engine.random.TakeError().empty());
  }
}

}  // namespace
}  // namespace zoki::board_test
