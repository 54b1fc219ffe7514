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

// Pages and places as listings show them: ranks read at one moment (a page that starts inside a
// group of equal scores shares that group's rank), and the names kept with the entries.
TEST(BoardIndex, PagesAndPlacesWithRanksAndNames) {
  BoardIndex board;
  // score 300, then three on 200 (listed by time), then 100.
  board.Apply({1, 300, 10}, "one");
  board.Apply({2, 200, 30}, "two");
  board.Apply({3, 200, 20}, "three");
  board.Apply({4, 200, 25});
  board.Apply({5, 100, 5}, "five");
  board.Apply({4, 150, 1}, "four");  // lower: the entry stays, the name joins it
  const std::vector<ListedEntry> page = board.Page(2, 10);
  ASSERT_EQ(page.size(), 3u);
  const std::int64_t users[] = {4, 2, 5};
  const std::int64_t ranks[] = {2, 2, 5};
  const char* names[] = {"four", "two", "five"};
  for (std::size_t i = 0; i < page.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(page[i].entry.userId, users[i]);
    EXPECT_EQ(page[i].rank, ranks[i]);
    EXPECT_EQ(page[i].username, names[i]);
  }
  // An improvement carries the name along.
  EXPECT_TRUE(board.Apply({5, 400, 50}));
  const std::optional<PlaceAround> top = board.Around(5, 1);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->rank, 1);
  EXPECT_EQ(top->mine, (ScoreEntry{5, 400, 50}));
  ASSERT_EQ(top->entries.size(), 2u);  // nobody above the first
  EXPECT_EQ(top->entries[0].username, "five");
  EXPECT_EQ(top->entries[1].rank, 2);
  const std::optional<PlaceAround> last = board.Around(2, 2);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->rank, 3);
  ASSERT_EQ(last->entries.size(), 3u);  // two above, nobody below
  EXPECT_EQ(last->entries.back().entry.userId, 2);
  EXPECT_FALSE(board.Around(9, 5));
  EXPECT_TRUE(board.Page(5, 3).empty());
}

}  // namespace
}  // namespace zoki::server
