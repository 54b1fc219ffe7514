// The service's storage, behind one interface with an implementation per database: SQLite
// (service/sqlite_database.*, the embedded default) and PostgreSQL (server/postgres/). Every
// method is safe to call from any thread; every value reaches the database as a bound
// parameter. A failure to reach or use the database throws DatabaseError.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service/rank_index.hpp"

namespace zoki::server {

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct UserRow {
  std::int64_t id = 0;
  std::string username;
  std::optional<std::string> passwordHash;  // none for a player known only by a device
};

struct SessionRow {
  std::int64_t userId = 0;
  std::int64_t lastUsedAt = 0;
  std::string username;  // of the session's user
};

/// The answer of a sliding-window limit.
struct RateDecision {
  bool allowed = false;
  /// Allowed: the id of the event taken, for RateForget. Refused: when one more will pass.
  std::int64_t eventId = 0;
  std::int64_t retryAt = 0;
};

struct RecordRow {
  std::int64_t id = 0;
  std::string recordClass;
  std::optional<std::int64_t> owner;
  std::int64_t createdAt = 0;
  std::string fields;  // the JSON object's text
};

/// A picture of the image host: a JPEG that was checked when it came.
struct ImageRow {
  std::string id;
  std::int64_t createdAt = 0;
  int width = 0;
  int height = 0;
  std::string jpeg;  // the file's bytes
};

struct SubmitOutcome {
  bool improved = false;
  std::int64_t best = 0;
  std::int64_t at = 0;
};

/// A score on its way into a group commit (service/group_commit.hpp), and what came of it.
struct ScoreWrite {
  int board = 0;
  std::int64_t userId = 0;
  std::int64_t score = 0;
  std::int64_t now = 0;
  SubmitOutcome out;
  std::exception_ptr error;  // this write alone failed
};

/// One numbered step of the schema, written for each database. Both run the same list.
struct Migration {
  int number;
  std::string name;
  std::string sqlite;
  std::string postgresql;
};
const std::vector<Migration>& Migrations();

class Database {
 public:
  virtual ~Database() = default;
  /// "sqlite" or "postgresql".
  virtual const char* Kind() const = 0;
  /// Brings the schema up to the last migration; safe when several servers start at once.
  virtual void Migrate() = 0;
  /// The stored value of a server-wide setting, storing `value` first if there is none yet.
  virtual std::string SettingOrPut(const std::string& name, const std::string& value) = 0;

  virtual std::optional<UserRow> UserByKey(const std::string& nameKey) = 0;
  virtual std::optional<UserRow> UserById(std::int64_t id) = 0;
  /// The new user's id; nullopt when the name key is taken.
  virtual std::optional<std::int64_t> InsertUser(const std::string& username, const std::string& nameKey,
                                                 const std::optional<std::string>& passwordHash, std::int64_t now) = 0;
  virtual void SetPasswordHash(std::int64_t userId, const std::string& hash) = 0;

  virtual std::optional<std::int64_t> DeviceUser(const std::string& deviceHash) = 0;
  /// False when the device is already someone's.
  virtual bool InsertDevice(const std::string& deviceHash, std::int64_t userId, std::int64_t now) = 0;

  virtual void InsertSession(const std::string& tokenHash, std::int64_t userId, std::int64_t now) = 0;
  /// The session of a token hash, with its user's name; nullopt when there is none (or its user
  /// is gone).
  virtual std::optional<SessionRow> Session(const std::string& tokenHash) = 0;
  virtual void TouchSession(const std::string& tokenHash, std::int64_t now) = 0;
  virtual bool DeleteSession(const std::string& tokenHash) = 0;
  virtual void DeleteSessionsUnusedSince(std::int64_t before) = 0;

  /// One event against at most `limit` in the last `window` ms of `bucket`, decided atomically
  /// across every server on the database. A refused event is recorded too when `countRefused`.
  virtual RateDecision RateTake(const std::string& bucket, std::int64_t now, std::int64_t window, int limit,
                                bool countRefused) = 0;
  /// Takes back an allowed event (a log-in that turned out right is no failure).
  virtual void RateForget(std::int64_t eventId) = 0;
  virtual void RatePrune(std::int64_t before) = 0;

  virtual std::int64_t InsertRecord(const std::string& recordClass, std::optional<std::int64_t> owner,
                                    std::int64_t now, const std::string& fields) = 0;
  /// Newest first.
  virtual std::vector<RecordRow> LatestRecords(const std::string& recordClass, int limit) = 0;

  /// False when the id is taken.
  virtual bool InsertImage(const ImageRow& image) = 0;
  virtual std::optional<ImageRow> ImageById(const std::string& id) = 0;

  /// Keeps the higher of the stored best and `score` (an equal score keeps the older time);
  /// the outcome is the best after the commit. Scores sent at once share a transaction.
  virtual SubmitOutcome SubmitScore(int board, std::int64_t userId, std::int64_t score, std::int64_t now) = 0;
  /// Every entry of a board with its player's name.
  virtual void ForEachScore(int board, const std::function<void(const ScoreEntry&, std::string_view username)>& visit) = 0;
  /// Keeps the replay of a player's run of `score` on the board, in place of the one kept unless
  /// that one is of a higher score (two posts at once keep the better run).
  virtual void StoreReplay(int board, std::int64_t userId, std::int64_t score, const std::string& replay) = 0;
  /// The replay kept for the player's entry on the board, if any.
  virtual std::optional<std::string> ReplayOf(int board, std::int64_t userId) = 0;
  virtual std::vector<std::pair<std::int64_t, std::string>> Usernames(const std::vector<std::int64_t>& ids) = 0;

  /// True when the database answers.
  virtual bool Ping() = 0;
  /// True when a read never waits long (an embedded file): reads may then run on the threads
  /// that serve the network. A database across a socket says false.
  virtual bool QuickReads() const = 0;

  /// Calls `onScore` from a thread of the database's own for every score improvement any server
  /// commits (with the player's name, or an empty one when the announcement had none), and
  /// `onResync` when some may have been missed (then the caller reloads). A database only one
  /// process writes (SQLite) has nothing to follow.
  using ScoreHeard = std::function<void(int board, const ScoreEntry&, std::string_view username)>;
  virtual void FollowScores(ScoreHeard onScore, std::function<void()> onResync) {
    (void)onScore;
    (void)onResync;
  }
  virtual void StopFollowing() {}
};

}  // namespace zoki::server
