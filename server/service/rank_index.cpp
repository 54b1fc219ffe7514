#include "service/rank_index.hpp"

#include <limits>
#include <mutex>

namespace zoki::server {

bool BoardIndex::Apply(const ScoreEntry& entry) {
  const Key key{-entry.score, entry.at, entry.userId};
  std::unique_lock lock(mutex_);
  auto [it, inserted] = byUser_.try_emplace(entry.userId, key);
  if (!inserted) {
    if (-it->second.negScore >= entry.score) return false;
    tree_.erase(it->second);
    it->second = key;
  }
  tree_.insert(key);
  return true;
}

std::optional<ScoreEntry> BoardIndex::Find(std::int64_t userId) const {
  std::shared_lock lock(mutex_);
  const auto it = byUser_.find(userId);
  if (it == byUser_.end()) return std::nullopt;
  return ScoreEntry{userId, -it->second.negScore, it->second.at};
}

std::int64_t BoardIndex::RankOf(std::int64_t score) const {
  constexpr auto kLowest = std::numeric_limits<std::int64_t>::min();
  std::shared_lock lock(mutex_);
  return static_cast<std::int64_t>(tree_.order_of_key(Key{-score, kLowest, kLowest})) + 1;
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
    out.push_back(ScoreEntry{it->userId, -it->negScore, it->at});
  }
  return out;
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
