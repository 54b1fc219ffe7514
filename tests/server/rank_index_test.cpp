// The in-memory ranks of a board.
#include <gtest/gtest.h>

#include "service/rank_index.hpp"

namespace zoki::server {
namespace {

TEST(BoardIndex, EqualScoresShareARankAndListEarliestFirst) {
  BoardIndex board;
  // user, score, time: two players on 200, the earlier one (user 3) listed first.
  board.Apply({1, 300, 10});
  board.Apply({2, 200, 30});
  board.Apply({3, 200, 20});
  board.Apply({4, 100, 5});
  EXPECT_EQ(board.Size(), 4);
  const std::vector<ScoreEntry> all = board.Slice(0, 10);
  ASSERT_EQ(all.size(), 4u);
  const std::int64_t expectUsers[] = {1, 3, 2, 4};
  const std::int64_t expectRanks[] = {1, 2, 2, 4};
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(all[i].userId, expectUsers[i]);
    EXPECT_EQ(board.RankOf(all[i].score), expectRanks[i]);
    EXPECT_EQ(board.Position(all[i].userId), static_cast<std::int64_t>(i));
  }
  EXPECT_EQ(board.RankOf(250), 2);  // a score nobody has: where it would stand
  EXPECT_EQ(board.RankOf(0), 5);
}

TEST(BoardIndex, KeepsOnlyABetterScore) {
  BoardIndex board;
  EXPECT_TRUE(board.Apply({7, 150, 100}));
  EXPECT_FALSE(board.Apply({7, 150, 50}));   // equal: the first time stays
  EXPECT_FALSE(board.Apply({7, 120, 200}));  // lower
  EXPECT_FALSE(board.Apply({7, 150, 100}));  // the same commit heard twice
  EXPECT_EQ(board.Find(7), (ScoreEntry{7, 150, 100}));
  EXPECT_TRUE(board.Apply({7, 151, 300}));
  EXPECT_EQ(board.Find(7), (ScoreEntry{7, 151, 300}));
  EXPECT_EQ(board.Size(), 1);
  EXPECT_EQ(board.Find(8), std::nullopt);
  EXPECT_EQ(board.Position(8), -1);
}

TEST(BoardIndex, SlicesAtTheEdges) {
  BoardIndex board;
  for (int i = 0; i < 10; ++i) board.Apply({i, 1000 - i, i});
  EXPECT_EQ(board.Slice(8, 5).size(), 2u);
  EXPECT_TRUE(board.Slice(10, 5).empty());
  EXPECT_TRUE(board.Slice(-1, 5).empty());
  EXPECT_TRUE(board.Slice(0, 0).empty());
  EXPECT_EQ(board.Slice(3, 2).front().userId, 3);
}

}  // namespace
}  // namespace zoki::server
