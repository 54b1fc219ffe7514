// The database for many servers: PostgreSQL through libpq. A pool of connections with
// statements prepared on each; limits decided under a transaction-scoped advisory lock per
// bucket, so several servers count as one; every score improvement is announced with NOTIFY
// in its own transaction, and each server LISTENs on a connection of its own to keep its
// rank index in step with the others.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "service/database.hpp"
#include "service/group_commit.hpp"

namespace zoki::server {

class PostgresDatabase final : public Database {
 public:
  /// Connects `connections` times to the libpq URL; throws DatabaseError when it cannot. `log`
  /// takes the server's messages (a connection cut from the server's side) and the listener's.
  PostgresDatabase(std::string url, int connections, std::function<void(std::string_view)> log = {});
  ~PostgresDatabase() override;
  PostgresDatabase(const PostgresDatabase&) = delete;
  PostgresDatabase& operator=(const PostgresDatabase&) = delete;

  const char* Kind() const override { return "postgresql"; }
  void Migrate() override;
  std::string SettingOrPut(const std::string& name, const std::string& value) override;
  std::optional<UserRow> UserByKey(const std::string& nameKey) override;
  std::optional<UserRow> UserById(std::int64_t id) override;
  std::optional<std::int64_t> InsertUser(const std::string& username, const std::string& nameKey,
                                         const std::optional<std::string>& passwordHash, std::int64_t now) override;
  void SetPasswordHash(std::int64_t userId, const std::string& hash) override;
  std::optional<std::int64_t> DeviceUser(const std::string& deviceHash) override;
  bool InsertDevice(const std::string& deviceHash, std::int64_t userId, std::int64_t now) override;
  void InsertSession(const std::string& tokenHash, std::int64_t userId, std::int64_t now) override;
  std::optional<SessionRow> Session(const std::string& tokenHash) override;
  void TouchSession(const std::string& tokenHash, std::int64_t now) override;
  bool DeleteSession(const std::string& tokenHash) override;
  void DeleteSessionsUnusedSince(std::int64_t before) override;
  RateDecision RateTake(const std::string& bucket, std::int64_t now, std::int64_t window, int limit,
                        bool countRefused) override;
  void RateForget(std::int64_t eventId) override;
  void RatePrune(std::int64_t before) override;
  std::int64_t InsertRecord(const std::string& recordClass, std::optional<std::int64_t> owner, std::int64_t now,
                            const std::string& fields) override;
  std::vector<RecordRow> LatestRecords(const std::string& recordClass, int limit) override;
  bool InsertImage(const ImageRow& image) override;
  std::optional<ImageRow> ImageById(const std::string& id) override;
  SubmitOutcome SubmitScore(int board, std::int64_t userId, std::int64_t score, std::int64_t now) override;
  void ForEachScore(int board, const std::function<void(const ScoreEntry&, std::string_view)>& visit) override;
  void StoreReplay(int board, std::int64_t userId, std::int64_t score, const std::string& replay) override;
  std::optional<std::string> ReplayOf(int board, std::int64_t userId) override;
  std::vector<std::pair<std::int64_t, std::string>> Usernames(const std::vector<std::int64_t>& ids) override;
  bool Ping() override;
  bool QuickReads() const override { return false; }
  void FollowScores(ScoreHeard onScore, std::function<void()> onResync) override;
  void StopFollowing() override;

  struct Connection;

 private:
  class Lease;
  void Follow();
  void CommitScores(const std::vector<ScoreWrite*>& batch);
  void CommitScoresTogether(const std::vector<ScoreWrite*>& batch);
  struct SessionRead {
    const std::string* tokenHash;
    std::optional<SessionRow> row;
  };
  void ReadSessions(const std::vector<SessionRead*>& batch);

  std::string url_;
  std::function<void(std::string_view)> log_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::vector<Connection*> free_;
  std::mutex poolMutex_;
  std::condition_variable poolFree_;
  GroupCommit<ScoreWrite> scoreWrites_{512};
  // Sessions looked up while one query runs share the next one: under load a request's token
  // costs a fraction of a round trip and of a pooled connection.
  GroupCommit<SessionRead> sessionReads_{256};

  std::unique_ptr<Connection> listener_;
  ScoreHeard onScore_;
  std::function<void()> onResync_;
  std::thread follower_;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
};

}  // namespace zoki::server
