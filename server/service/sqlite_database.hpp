// The embedded database: one SQLite file in WAL mode. Writes go through one connection under a
// lock (so they never wait on each other inside SQLite), reads through a small pool of their own
// connections, each keeping its prepared statements.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service/database.hpp"

namespace zoki::server {

class SqliteDatabase final : public Database {
 public:
  /// Opens (creating it if needed) the file at `path` with `readers` read connections; throws
  /// DatabaseError when it cannot.
  SqliteDatabase(const std::string& path, int readers);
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
  std::vector<std::pair<std::int64_t, std::string>> Usernames(const std::vector<std::int64_t>& ids) override;
  bool Ping() override;
  bool QuickReads() const override { return true; }

  struct Connection;

 private:
  class Reader;
  Connection& Writer() { return *writer_; }

  std::string path_;
  std::unique_ptr<Connection> writer_;
  std::mutex writerMutex_;
  std::vector<std::unique_ptr<Connection>> readers_;
  std::vector<Connection*> freeReaders_;
  std::mutex poolMutex_;
  std::condition_variable poolFree_;
};

}  // namespace zoki::server
