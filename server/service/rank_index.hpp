// The ranks of one board in memory: every player's best score in an order-statistic tree, so
// that a rank, a player's place and the entries around it take O(log n) at any size. Each
// player's name is kept beside their entry, so that a page of the board is answered from memory
// alone. The database stays the truth; the index is loaded from it at start and told of every
// commit.
#pragma once

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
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

/// An entry as a listing shows it.
struct ListedEntry {
  std::int64_t rank = 0;
  ScoreEntry entry;
  std::string username;  // empty when the index was never told the name
};

/// A player's place and the entries around it.
struct PlaceAround {
  std::int64_t rank = 0;
  ScoreEntry mine;
  std::vector<ListedEntry> entries;
};

class BoardIndex {
 public:
  /// Takes `entry` when it beats the player's best held here (a higher score); an older or
  /// equal score, or one arriving twice, changes nothing. True when it changed the board.
  /// `username` is kept with the entry when given (a name once known is never forgotten).
  bool Apply(const ScoreEntry& entry, std::string_view username = {});
  std::optional<ScoreEntry> Find(std::int64_t userId) const;
  /// 1 + the number of players with a higher score: equal scores share a rank.
  std::int64_t RankOf(std::int64_t score) const;
  /// The player's 0-based place in the listing order, or -1.
  std::int64_t Position(std::int64_t userId) const;
  /// Up to `count` entries from `position` on, in listing order (higher first, then earlier).
  std::vector<ScoreEntry> Slice(std::int64_t position, std::int64_t count) const;
  /// The same entries with their ranks and names, read at one moment.
  std::vector<ListedEntry> Page(std::int64_t position, std::int64_t count) const;
  /// The player's rank and best with the `around` entries above and below, read at one moment;
  /// nullopt when the player has no entry.
  std::optional<PlaceAround> Around(std::int64_t userId, std::int64_t around) const;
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
  // The name lives in the tree's node, so that listing a page reads no other table.
  using Tree = __gnu_pbds::tree<Key, std::string, std::less<Key>, __gnu_pbds::rb_tree_tag,
                                __gnu_pbds::tree_order_statistics_node_update>;

  std::int64_t RankOfLocked(std::int64_t score) const;
  std::vector<ListedEntry> PageLocked(std::int64_t position, std::int64_t count) const;

  mutable std::shared_mutex mutex_;
  Tree tree_;
  std::unordered_map<std::int64_t, Key> byUser_;
};

}  // namespace zoki::server
