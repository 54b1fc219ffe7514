/*
 * Holds one board's best scores in two structures under one reader-writer lock: a tree sorted by
 * negated score, then time, then user id, and a map from user id to that user's key in the tree.
 * Apply and Clear change both under the exclusive lock, so each mapped key has its node. Readers
 * share the lock. Methods ending in Locked take no lock and need the caller to hold it.
 */
#include "service/rank_index.hpp"

#include <algorithm>
#include <limits>
#include <mutex>

namespace zoki::server {

bool BoardIndex::Apply(const ScoreEntry& entry, std::string_view username) {
  const Key key{-entry.score, entry.at, entry.userId};
  std::unique_lock lock(mutex_);
  auto [it, inserted] = byUser_.try_emplace(entry.userId, key);
  if (inserted) {
    tree_.insert({key, std::string(username)});
    return true;
  }
  // The map's old key is the only way to the player's node, since the tree is not sorted by user
  // id.
  const auto node = tree_.find(it->second);
  if (node->second.empty() && !username.empty()) node->second = username;
  // The name was filled in before this test, so a post of 50 over a best of 70 returns false yet
  // can still supply a missing name.
  if (-it->second.negScore >= entry.score) return false;
  // A key cannot change in place: the node is erased and inserted again, and its name is moved out
  // first because the erase destroys it.
  std::string name = std::move(node->second);
  tree_.erase(node);
  it->second = key;
  tree_.insert({key, std::move(name)});
  return true;
}

std::optional<ScoreEntry> BoardIndex::Find(std::int64_t userId) const {
  std::shared_lock lock(mutex_);
  const auto it = byUser_.find(userId);
  if (it == byUser_.end()) return std::nullopt;
  return ScoreEntry{userId, -it->second.negScore, it->second.at};
}

std::int64_t BoardIndex::RankOfLocked(std::int64_t score) const {
  constexpr auto kLowest = std::numeric_limits<std::int64_t>::min();
  // The lowest time and id put this key ahead of all entries with the score, so only higher scores
  // count: among 90, 70, 70, 50 the rank of 70 is 1 + 1 = 2 and that of 50 is 3 + 1 = 4.
  return static_cast<std::int64_t>(tree_.order_of_key(Key{-score, kLowest, kLowest})) + 1;
}

std::int64_t BoardIndex::RankOf(std::int64_t score) const {
  std::shared_lock lock(mutex_);
  return RankOfLocked(score);
}

std::int64_t BoardIndex::Position(std::int64_t userId) const {
  std::shared_lock lock(mutex_);
  const auto it = byUser_.find(userId);
  if (it == byUser_.end()) return -1;
  return static_cast<std::int64_t>(tree_.order_of_key(it->second));
}

std::vector<ScoreEntry> BoardIndex::Slice(std::int64_t position, std::int64_t count) const {
  std::vector<ScoreEntry> out;
  std::shared_lock lock(mutex_);
  if (position < 0 || count <= 0 || position >= static_cast<std::int64_t>(tree_.size())) return out;
  auto it = tree_.find_by_order(static_cast<std::size_t>(position));
  for (; it != tree_.end() && static_cast<std::int64_t>(out.size()) < count; ++it) {
    out.push_back(ScoreEntry{it->first.userId, -it->first.negScore, it->first.at});
  }
  return out;
}

std::vector<ListedEntry> BoardIndex::PageLocked(std::int64_t position, std::int64_t count) const {
  std::vector<ListedEntry> out;
  if (position < 0 || count <= 0 || position >= static_cast<std::int64_t>(tree_.size())) return out;
  // Capped by what is left on the board, so a huge count reserves no more than can be filled.
  out.reserve(static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(tree_.size()) - position)));
  auto it = tree_.find_by_order(static_cast<std::size_t>(position));
  // Only the first entry's rank needs a search: in listing order a lower score stands at its
  // place + 1, an equal one shares the rank before it.
  std::int64_t rank = 0;
  for (std::int64_t at = position; it != tree_.end() && static_cast<std::int64_t>(out.size()) < count; ++it, ++at) {
    const Key& key = it->first;
    const std::int64_t score = -key.negScore;
    if (out.empty()) rank = RankOfLocked(score);
    else if (score != out.back().entry.score) rank = at + 1;
    out.push_back(ListedEntry{rank, ScoreEntry{key.userId, score, key.at}, it->second});
  }
  return out;
}

std::vector<ListedEntry> BoardIndex::Page(std::int64_t position, std::int64_t count) const {
  std::shared_lock lock(mutex_);
  return PageLocked(position, count);
}

std::optional<PlaceAround> BoardIndex::Around(std::int64_t userId, std::int64_t around) const {
  std::shared_lock lock(mutex_);
  const auto it = byUser_.find(userId);
  if (it == byUser_.end()) return std::nullopt;
  const Key& key = it->second;
  const auto position = static_cast<std::int64_t>(tree_.order_of_key(key));
  PlaceAround place;
  place.mine = ScoreEntry{userId, -key.negScore, key.at};
  place.rank = RankOfLocked(place.mine.score);
  const std::int64_t from = std::max<std::int64_t>(0, position - around);
  // With position 2 and around 5, from is 0 and the count is 2 - 0 + 5 + 1 = 8: two above, the
  // player, five below.
  place.entries = PageLocked(from, position - from + around + 1);
  return place;
}

std::int64_t BoardIndex::Size() const {
  std::shared_lock lock(mutex_);
  return static_cast<std::int64_t>(tree_.size());
}

void BoardIndex::Clear() {
  std::unique_lock lock(mutex_);
  tree_.clear();
  byUser_.clear();
}

}  // namespace zoki::server
