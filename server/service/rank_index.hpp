// The ranks of one board in memory: every player's best score in an order-statistic tree, so
// that a rank, a player's place and the entries around it take O(log n) at any size. The
// database stays the truth; the index is loaded from it at start and told of every commit.
#pragma once

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

namespace zoki::server {

struct ScoreEntry {
  std::int64_t userId = 0;
  std::int64_t score = 0;
  std::int64_t at = 0;  // when the best was sent, ms since the epoch
  bool operator==(const ScoreEntry&) const = default;
};

class BoardIndex {
 public:
  /// Takes `entry` when it beats the player's best held here (a higher score); an older or
  /// equal score, or one arriving twice, changes nothing. True when it changed the board.
  bool Apply(const ScoreEntry& entry);
  std::optional<ScoreEntry> Find(std::int64_t userId) const;
  /// 1 + the number of players with a higher score: equal scores share a rank.
  std::int64_t RankOf(std::int64_t score) const;
  /// The player's 0-based place in the listing order, or -1.
  std::int64_t Position(std::int64_t userId) const;
  /// Up to `count` entries from `position` on, in listing order (higher first, then earlier).
  std::vector<ScoreEntry> Slice(std::int64_t position, std::int64_t count) const;
  std::int64_t Size() const;
  void Clear();

 private:
  struct Key {
    std::int64_t negScore;
    std::int64_t at;
    std::int64_t userId;
    bool operator<(const Key& o) const {
      if (negScore != o.negScore) return negScore < o.negScore;
      if (at != o.at) return at < o.at;
      return userId < o.userId;
    }
  };
  using Tree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, std::less<Key>, __gnu_pbds::rb_tree_tag,
                                __gnu_pbds::tree_order_statistics_node_update>;

  mutable std::shared_mutex mutex_;
  Tree tree_;
  std::unordered_map<std::int64_t, Key> byUser_;
};

}  // namespace zoki::server
