// The embedded database: one SQLite file in WAL mode. Writes go through one connection under a
// lock (so they never wait on each other inside SQLite), reads through a small pool of their own
// connections, each keeping its prepared statements. Checkpoints (copying the WAL back into the
// file, with its fsync) run on a thread of their own, never inside a writer's commit.
//
// Opened as the file's sole user (a server's database), it takes a lock on the file that a second
// such user cannot get, and keeps the sessions it reads in memory: every change to a session
// then goes through this object, which updates or drops its copy as it commits the change.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "service/database.hpp"
#include "service/group_commit.hpp"

struct sqlite3;

namespace zoki::server {

class SqliteDatabase final : public Database {
 public:
  /// Whether the file is this object's alone while it is open.
  enum class Use { Shared, Sole };
  /// Opens (creating it if needed) the file at `path` with `readers` read connections; throws
  /// DatabaseError when it cannot, or when `use` is Sole and another sole user has the file.
  SqliteDatabase(const std::string& path, int readers, Use use = Use::Shared);
  ~SqliteDatabase() override;
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  const char* Kind() const override { return "sqlite"; }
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
  bool QuickReads() const override { return true; }

  struct Connection;

 private:
  class Reader;
  Connection& Writer() { return *writer_; }
  static int WalCommitted(void* self, ::sqlite3* db, const char* name, int pages);
  void CommitScores(const std::vector<ScoreWrite*>& batch);
  void Checkpoints();

  /// A session as read, kept while this object is the file's sole user.
  std::optional<SessionRow> ReadSession(const std::string& tokenHash);
  void RememberSession(const std::string& tokenHash, const SessionRow& row, std::uint64_t readAt);
  void ForgetSessions(const std::function<bool(const std::string&, const SessionRow&)>& gone);

  std::string path_;
  int lockFd_ = -1;  // the sole user's lock on the file; closed after every connection
  const bool cacheSessions_;
  std::mutex sessionsMutex_;
  std::unordered_map<std::string, SessionRow> sessions_;  // by token hash
  std::uint64_t sessionChanges_ = 0;  // counts changes, so that a read older than one is not kept
  std::unique_ptr<Connection> writer_;
  std::mutex writerMutex_;
  std::vector<std::unique_ptr<Connection>> readers_;
  std::vector<Connection*> freeReaders_;
  std::mutex poolMutex_;
  std::condition_variable poolFree_;

  GroupCommit<ScoreWrite> scoreWrites_{256};

  std::unique_ptr<Connection> checkpointer_;
  std::thread checkpointThread_;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  int walPages_ = 0;         // the WAL's size after the last commit
  int checkpointAt_ = 0;     // a checkpoint is due once the WAL reaches this
  bool checkpointDue_ = false;
  bool stopping_ = false;
};

}  // namespace zoki::server
