/*
 * Stores users, devices, sessions, rate limits, records, images, scores and replays in one SQLite
 * file. A change locks writerMutex_ and runs on the one writer connection; a read borrows a pooled
 * connection through Reader, and both run their SQL through Query, which reuses statements cached
 * in Connection. Scores from concurrent callers are gathered into batches that CommitScores writes
 * in one transaction. Commits on the writer report the WAL's size to WalCommitted, which wakes a
 * background thread to checkpoint. With sole use, session rows are also kept in memory and dropped
 * after a change to them commits.
 */
#include "service/sqlite_database.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <unordered_map>

namespace zoki::server {

// Owns one SQLite handle and the statements prepared on it, keyed by their SQL text. Nothing is
// evicted, so SQL must come from a fixed set of strings with values bound as parameters; values
// spliced into the text would add an entry for each new value.
struct SqliteDatabase::Connection {
  sqlite3* db = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements;

  ~Connection() {
    // Statements go first: sqlite3_close refuses with SQLITE_BUSY while one is still unfinalized,
    // and the handle would stay open.
    for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
    if (db) sqlite3_close(db);
  }
  // sqlite3_errmsg describes the latest call on this handle, so call this straight after the
  // failing one, before anything else uses the connection.
  [[noreturn]] void Fail(const char* what) const {
    throw DatabaseError(std::string("sqlite: ") + what + ": " + (db ? sqlite3_errmsg(db) : "cannot open"));
  }
  void Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      // The message is SQLite's allocation, so it is copied and freed before the throw.
      const std::string text = message ? message : "error";
      sqlite3_free(message);
      throw DatabaseError("sqlite: " + text);
    }
  }
  sqlite3_stmt* Prepare(const std::string& sql) {
    auto it = statements.find(sql);
    if (it != statements.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    // The persistent flag tells SQLite that the statement will be kept for long, so it avoids
    // spending its small lookaside memory on it. A failed prepare throws before the map is
    // touched, so no null statement is cached.
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
      Fail("prepare");
    }
    statements.emplace(sql, stmt);
    return stmt;
  }
};

namespace {

using Connection = SqliteDatabase::Connection;

// One run of a cached statement: bind by position (from 1), step, read columns; reset when done.
class Query {
 public:
  // The statement is shared through the connection's cache, so two live Query objects with the
  // same SQL on one connection would step and reset each other. Let one end before the next
  // begins.
  Query(Connection& c, const std::string& sql) : c_(c), stmt_(c.Prepare(sql)) {}
  ~Query() {
    // The reset ends the statement's hold on its read snapshot; left open, it would keep the WAL
    // from starting over. Its return code only repeats an error that Step has already thrown.
    // Bindings survive a reset, so they are cleared separately to release the copied values.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // Each Bind takes the next position, so the order of the chained calls must match the order of
  // the question marks in the SQL.
  Query& Bind(std::int64_t v) {
    Check(sqlite3_bind_int64(stmt_, ++n_, v));
    return *this;
  }
  Query& Bind(const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the argument may be a temporary that
    // dies before the statement is stepped.
    Check(sqlite3_bind_text(stmt_, ++n_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Query& Bind(const std::optional<std::string>& v) {
    if (!v) {
      Check(sqlite3_bind_null(stmt_, ++n_));
      return *this;
    }
    return Bind(*v);
  }
  Query& Bind(std::optional<std::int64_t> v) {
    if (!v) {
      Check(sqlite3_bind_null(stmt_, ++n_));
      return *this;
    }
    return Bind(*v);
  }
  // Binds as a BLOB rather than TEXT, so zero bytes and bytes that are not valid UTF-8 are kept as
  // they are.
  Query& BindBytes(const std::string& v) {
    Check(sqlite3_bind_blob64(stmt_, ++n_, v.data(), v.size(), SQLITE_TRANSIENT));
    return *this;
  }
  /// True while there is a row.
  bool Step() {
    // Errors, including a busy timeout that ran out, become exceptions, so false means only that
    // the rows are finished. Stepping again after that would start the statement over, and repeat
    // an insert.
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    c_.Fail("step");
  }
  // Steps to the end and ignores rows. After a RETURNING row has been read this is still needed:
  // outside an explicit transaction the commit happens as the statement finishes, and this is
  // where its failure is thrown.
  void Run() {
    while (Step()) {
    }
  }
  // A NULL column reads as 0 here and as an empty string in Text, so callers that must tell the
  // difference ask Null first.
  std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  bool Null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  std::string Text(int col) const {
    // The text is fetched before its length, since fetching it may convert the value and change
    // the byte count.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }
  /// Valid until the next step.
  std::string_view TextView(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string_view();
  }
  std::string Bytes(int col) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
    // SQLite returns a null pointer for a zero-length blob as well as for NULL; both become an
    // empty string.
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }
  // Counts the rows changed by the connection's last finished INSERT, UPDATE or DELETE, so read it
  // after Run and while still holding the writer lock.
  int Changes() const { return sqlite3_changes(c_.db); }

 private:
  void Check(int rc) const {
    if (rc != SQLITE_OK) c_.Fail("bind");
  }
  Connection& c_;
  sqlite3_stmt* stmt_;
  int n_ = 0;
};

// Holds a transaction on the writer; rolls back unless committed.
class Transaction {
 public:
  // IMMEDIATE takes SQLite's write lock at the start. A plain BEGIN would take it at the first
  // write, which can fail if another process has written since this transaction's first read.
  explicit Transaction(Connection& c) : c_(c) { c_.Exec("BEGIN IMMEDIATE"); }
  ~Transaction() {
    // Calls sqlite3_exec directly because Exec throws and a destructor may run during unwinding.
    // The result is ignored, as SQLite may already have rolled back by itself after some errors.
    if (!done_) sqlite3_exec(c_.db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit() {
    c_.Exec("COMMIT");
    // Set only after COMMIT succeeds, so a commit that throws is still rolled back by the
    // destructor.
    done_ = true;
  }

 private:
  Connection& c_;
  bool done_ = false;
};

std::unique_ptr<Connection> OpenConnection(const std::string& path) {
  auto c = std::make_unique<Connection>();
  // NOMUTEX turns off SQLite's locking inside the handle, so a connection must be used by one
  // thread at a time. writerMutex_, the lending by Reader and the checkpoint thread's own
  // connection each see to that.
  const int rc = sqlite3_open_v2(path.c_str(), &c->db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) c->Fail("open");
  // Another process (the records command, a backup) may hold the file for a moment.
  sqlite3_busy_timeout(c->db, 5000);
  // Foreign keys are a setting of the connection, not of the file, so it is made here for each one
  // opened.
  c->Exec("PRAGMA foreign_keys = ON");
  // Pages read through a memory map and a larger cache: a read is then mostly a few B-tree
  // steps in memory, not a system call per page.
  c->Exec("PRAGMA mmap_size = 1073741824");
  // A negative cache size counts KiB, so this is 8 MiB for each connection.
  c->Exec("PRAGMA cache_size = -8192");
  return c;
}

// Expects the columns id, username, password_hash in that order. A NULL hash stays an empty
// optional instead of turning into an empty string.
std::optional<UserRow> ReadUser(Query& q) {
  if (!q.Step()) return std::nullopt;
  UserRow row{q.Int(0), q.Text(1), std::nullopt};
  if (!q.Null(2)) row.passwordHash = q.Text(2);
  return row;
}

}  // namespace

// Lends a read connection for one call.
class SqliteDatabase::Reader {
 public:
  // Waits without a time limit until a connection is free. A thread that already holds a Reader
  // and asks for another can therefore block itself when the pool is used up.
  explicit Reader(SqliteDatabase& db) : db_(db) {
    std::unique_lock lock(db_.poolMutex_);
    db_.poolFree_.wait(lock, [&] { return !db_.freeReaders_.empty(); });
    // The connection returned last is lent first, so its page cache and statements are the
    // likeliest to be warm.
    c_ = db_.freeReaders_.back();
    db_.freeReaders_.pop_back();
  }
  // Declare the Reader before the Query that uses it: locals are destroyed in reverse, so the
  // statement is reset before another thread can get the connection.
  ~Reader() {
    {
      std::lock_guard lock(db_.poolMutex_);
      db_.freeReaders_.push_back(c_);
    }
    db_.poolFree_.notify_one();
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  Connection& operator*() { return *c_; }

 private:
  SqliteDatabase& db_;
  Connection* c_ = nullptr;
};

namespace {

// A checkpoint is started once this many pages have been added to the WAL since the last one
// (SQLite's own default), and one that waits for the writer once the WAL has grown this many
// times larger without a quiet moment in which it could start over.
constexpr int kCheckpointPages = 1000;
constexpr int kForceCheckpointTimes = 64;

}  // namespace

namespace {

// At most this many sessions are kept in memory; past it the copies start over.
constexpr std::size_t kMostSessionsKept = 65536;

}  // namespace

SqliteDatabase::SqliteDatabase(const std::string& path, int readers, Use use)
    : path_(path), cacheSessions_(use == Use::Sole) {
  if (use == Use::Sole) {
    // A lock of its own kind (flock), apart from SQLite's record locks on the same file.
    lockFd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd_ < 0) throw DatabaseError("sqlite: cannot open " + path + ": " + std::strerror(errno));
    // Taken before any SQLite connection is opened, and without waiting, so a second sole user
    // fails at once. The destructor does not run when a constructor throws, hence the close below.
    if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
      close(lockFd_);
      throw DatabaseError("sqlite: " + path + " is in use by another zoki-server (one server a file)");
    }
  }
  writer_ = OpenConnection(path);
  // WAL mode is recorded in the file, so connections opened after this one find it already set.
  Writer().Exec("PRAGMA journal_mode = WAL");
  // WAL with synchronous=NORMAL: a commit is a write to the WAL without an fsync, so it survives
  // the process crashing but the last commits before a power cut or a crash of the system may be
  // lost (the file itself is never damaged); the WAL is synced at each checkpoint.
  Writer().Exec("PRAGMA synchronous = NORMAL");
  // At least one reader is opened, since Reader would wait forever on an empty pool. freeReaders_
  // keeps raw pointers, which stay valid as readers_ grows because the vector moves only the
  // owning pointers.
  for (int i = 0; i < (readers < 1 ? 1 : readers); ++i) {
    readers_.push_back(OpenConnection(path));
    freeReaders_.push_back(readers_.back().get());
  }
  checkpointer_ = OpenConnection(path);
  checkpointAt_ = kCheckpointPages;
  // The hook replaces SQLite's own checkpoint at commit.
  sqlite3_wal_hook(Writer().db, &SqliteDatabase::WalCommitted, this);
  // Started last, when the connection and threshold the thread uses are set.
  checkpointThread_ = std::thread([this] { Checkpoints(); });
}

// No other call may be running or begin once destruction starts. The thread is joined before its
// connection is closed, so a checkpoint under way is finished first.
SqliteDatabase::~SqliteDatabase() {
  {
    std::lock_guard lock(checkpointMutex_);
    stopping_ = true;
  }
  checkpointWake_.notify_one();
  checkpointThread_.join();
  // Closing any descriptor of the file drops SQLite's own locks on it: the lock's goes last.
  checkpointer_.reset();
  readers_.clear();
  writer_.reset();
  if (lockFd_ >= 0) close(lockFd_);
}

// readAt is the value of sessionChanges_ taken before the database read. Say it was 7 and
// TouchSession commits during the read: the counter is now 8, and the row, perhaps from before the
// change, is not kept.
void SqliteDatabase::RememberSession(const std::string& tokenHash, const SessionRow& row, std::uint64_t readAt) {
  std::lock_guard lock(sessionsMutex_);
  // A change committed since the read began may have made it stale: keep nothing then.
  if (readAt != sessionChanges_) return;
  if (sessions_.size() >= kMostSessionsKept) sessions_.clear();
  sessions_.insert_or_assign(tokenHash, row);
}

// Call it after the change has committed. If the counter moved earlier, a reader could take the
// new count, still read the old row and keep it. The counter moves even when no entry matches,
// because a read in progress may be about to add one.
void SqliteDatabase::ForgetSessions(const std::function<bool(const std::string&, const SessionRow&)>& gone) {
  std::lock_guard lock(sessionsMutex_);
  ++sessionChanges_;
  std::erase_if(sessions_, [&](const auto& entry) { return gone(entry.first, entry.second); });
}

// SQLite calls this on the committing thread, where the writer lock is held, so it only notes the
// size and wakes the checkpoint thread. pages is the WAL's total size, not what this commit added.
int SqliteDatabase::WalCommitted(void* self, sqlite3*, const char*, int pages) {
  auto& db = *static_cast<SqliteDatabase*>(self);
  bool wake = false;
  {
    std::lock_guard lock(db.checkpointMutex_);
    // A WAL smaller than before started over: count from its start again.
    if (pages < db.walPages_) db.checkpointAt_ = std::min(db.checkpointAt_, kCheckpointPages);
    db.walPages_ = pages;
    // checkpointDue_ stays set until the checkpoint has run, so commits made meanwhile do not
    // notify again.
    if (pages >= db.checkpointAt_ && !db.checkpointDue_) wake = db.checkpointDue_ = true;
  }
  if (wake) db.checkpointWake_.notify_one();
  // An error code here would make the statement report failure although its commit had already
  // happened.
  return SQLITE_OK;
}

void SqliteDatabase::Checkpoints() {
  std::unique_lock lock(checkpointMutex_);
  for (;;) {
    checkpointWake_.wait(lock, [&] { return checkpointDue_ || stopping_; });
    if (stopping_) return;
    // The size is copied under the lock because the hook may change it during the checkpoint. With
    // 63,999 pages the mode below is still passive; from 64,000 it is a restart.
    const int pages = walPages_;
    // Released for the slow part, since a commit's hook needs this mutex and would otherwise wait
    // for the whole checkpoint.
    lock.unlock();
    // Passive: copies what no reader still needs and lets the writer go on. Only a WAL that
    // never found a quiet moment to start over makes the writer wait for one.
    const int mode = pages >= kForceCheckpointTimes * kCheckpointPages ? SQLITE_CHECKPOINT_RESTART : SQLITE_CHECKPOINT_PASSIVE;
    int log = 0;
    int done = 0;
    const int rc = sqlite3_wal_checkpoint_v2(checkpointer_->db, nullptr, mode, &log, &done);
    lock.lock();
    checkpointDue_ = false;
    // All copied: the next write starts the WAL over. Otherwise wait for as much again.
    checkpointAt_ = rc == SQLITE_OK && done >= log ? kCheckpointPages : log + kCheckpointPages;
    if (walPages_ >= checkpointAt_) checkpointDue_ = true;
  }
}

// All pending migrations share one transaction, so a failure in one undoes them all. A migration's
// SQL must not begin or commit a transaction of its own.
void SqliteDatabase::Migrate() {
  std::lock_guard lock(writerMutex_);
  Connection& w = Writer();
  Transaction tx(w);
  w.Exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_at BIGINT NOT NULL)");
  std::int64_t current = 0;
  {
    // The block ends this SELECT before the migrations run, since a statement still open can make
    // SQLite refuse to drop a table.
    Query q(w, "SELECT coalesce(max(version), 0) FROM schema_migrations");
    if (q.Step()) current = q.Int(0);
  }
  for (const Migration& m : Migrations()) {
    // Only the highest applied number counts. With version 5 recorded, 6 and 7 run in list order,
    // but a migration added later as 4 would be skipped, so new ones need higher numbers.
    if (m.number <= current) continue;
    w.Exec(m.sqlite.c_str());
    Query(w, "INSERT INTO schema_migrations (version, name, applied_at) VALUES (?, ?, CAST(strftime('%s','now') AS INTEGER) * 1000)")
        .Bind(std::int64_t{m.number})
        .Bind(m.name)
        .Run();
  }
  tx.Commit();
}

// The first value stored wins: an existing setting is left alone and returned, so the result may
// differ from value. Callers should use the returned one.
std::string SqliteDatabase::SettingOrPut(const std::string& name, const std::string& value) {
  std::lock_guard lock(writerMutex_);
  // The temporary Query lives until the end of this statement, so the insert is finished and reset
  // before the SELECT.
  Query(Writer(), "INSERT INTO settings (name, value) VALUES (?, ?) ON CONFLICT (name) DO NOTHING").Bind(name).Bind(value).Run();
  Query q(Writer(), "SELECT value FROM settings WHERE name = ?");
  q.Bind(name);
  if (!q.Step()) throw DatabaseError("sqlite: setting vanished");
  return q.Text(0);
}

std::optional<UserRow> SqliteDatabase::UserByKey(const std::string& nameKey) {
  Reader r(*this);
  Query q(*r, "SELECT id, username, password_hash FROM users WHERE name_key = ?");
  q.Bind(nameKey);
  return ReadUser(q);
}

std::optional<UserRow> SqliteDatabase::UserById(std::int64_t id) {
  Reader r(*this);
  Query q(*r, "SELECT id, username, password_hash FROM users WHERE id = ?");
  q.Bind(id);
  return ReadUser(q);
}

std::optional<std::int64_t> SqliteDatabase::InsertUser(const std::string& username, const std::string& nameKey,
                                                       const std::optional<std::string>& passwordHash,
                                                       std::int64_t now) {
  std::lock_guard lock(writerMutex_);
  Query q(Writer(),
          "INSERT INTO users (username, name_key, password_hash, created_at) VALUES (?, ?, ?, ?) "
          "ON CONFLICT (name_key) DO NOTHING RETURNING id");
  q.Bind(username).Bind(nameKey).Bind(passwordHash).Bind(now);
  // A taken name_key inserts nothing and returns no row, which becomes an empty result. Breaking
  // another constraint throws instead.
  if (!q.Step()) return std::nullopt;
  const std::int64_t id = q.Int(0);
  q.Run();
  return id;
}

void SqliteDatabase::SetPasswordHash(std::int64_t userId, const std::string& hash) {
  std::lock_guard lock(writerMutex_);
  Query(Writer(), "UPDATE users SET password_hash = ? WHERE id = ?").Bind(hash).Bind(userId).Run();
}

std::optional<std::int64_t> SqliteDatabase::DeviceUser(const std::string& deviceHash) {
  Reader r(*this);
  Query q(*r, "SELECT user_id FROM devices WHERE device_hash = ?");
  q.Bind(deviceHash);
  if (!q.Step()) return std::nullopt;
  return q.Int(0);
}

bool SqliteDatabase::InsertDevice(const std::string& deviceHash, std::int64_t userId, std::int64_t now) {
  std::lock_guard lock(writerMutex_);
  Query q(Writer(), "INSERT INTO devices (device_hash, user_id, created_at) VALUES (?, ?, ?) ON CONFLICT (device_hash) DO NOTHING");
  q.Bind(deviceHash).Bind(userId).Bind(now).Run();
  // A device hash already present keeps its user and leaves the change count at 0, so the result
  // is false.
  return q.Changes() == 1;
}

// The session cache needs no update here, because Session keeps only rows it found and never
// remembers that a token was missing.
void SqliteDatabase::InsertSession(const std::string& tokenHash, std::int64_t userId, std::int64_t now) {
  std::lock_guard lock(writerMutex_);
  Query(Writer(), "INSERT INTO sessions (token_hash, user_id, created_at, last_used_at) VALUES (?, ?, ?, ?)")
      .Bind(tokenHash)
      .Bind(userId)
      .Bind(now)
      .Bind(now)
      .Run();
}

std::optional<SessionRow> SqliteDatabase::Session(const std::string& tokenHash) {
  std::uint64_t readAt = 0;
  if (cacheSessions_) {
    std::lock_guard lock(sessionsMutex_);
    if (const auto it = sessions_.find(tokenHash); it != sessions_.end()) return it->second;
    // Read in the same locked step as the failed lookup and before the database is queried, so
    // that RememberSession can notice a change made in between.
    readAt = sessionChanges_;
  }
  const std::optional<SessionRow> row = ReadSession(tokenHash);
  if (row && cacheSessions_) RememberSession(tokenHash, *row, readAt);
  return row;
}

std::optional<SessionRow> SqliteDatabase::ReadSession(const std::string& tokenHash) {
  Reader r(*this);
  Query q(*r,
          "SELECT s.user_id, s.last_used_at, u.username FROM sessions s JOIN users u ON u.id = s.user_id "
          "WHERE s.token_hash = ?");
  q.Bind(tokenHash);
  if (!q.Step()) return std::nullopt;
  return SessionRow{q.Int(0), q.Int(1), q.Text(2)};
}

// Each change to a session drops the copy kept of it once the change is committed; the copy is
// read anew at its next use.
void SqliteDatabase::TouchSession(const std::string& tokenHash, std::int64_t now) {
  std::lock_guard lock(writerMutex_);
  // The last condition keeps the time from moving backwards when calls arrive out of order: with
  // 500 stored, a touch at 400 changes nothing.
  Query(Writer(), "UPDATE sessions SET last_used_at = ? WHERE token_hash = ? AND last_used_at < ?")
      .Bind(now)
      .Bind(tokenHash)
      .Bind(now)
      .Run();
  if (cacheSessions_) ForgetSessions([&](const std::string& hash, const SessionRow&) { return hash == tokenHash; });
}

bool SqliteDatabase::DeleteSession(const std::string& tokenHash) {
  std::lock_guard lock(writerMutex_);
  Query q(Writer(), "DELETE FROM sessions WHERE token_hash = ?");
  q.Bind(tokenHash).Run();
  if (cacheSessions_) ForgetSessions([&](const std::string& hash, const SessionRow&) { return hash == tokenHash; });
  return q.Changes() == 1;
}

void SqliteDatabase::DeleteSessionsUnusedSince(std::int64_t before) {
  std::lock_guard lock(writerMutex_);
  Query(Writer(), "DELETE FROM sessions WHERE last_used_at < ?").Bind(before).Run();
  // Uses the same strict comparison as the DELETE, so the copies dropped match the rows removed.
  // Copies have the current time, since TouchSession drops those it makes old.
  if (cacheSessions_) ForgetSessions([&](const std::string&, const SessionRow& row) { return row.lastUsedAt < before; });
}

// Sliding window: drops events that have left it, counts the rest and records this one, all in one
// transaction. An event at time t stops counting at exactly t + window.
RateDecision SqliteDatabase::RateTake(const std::string& bucket, std::int64_t now, std::int64_t window, int limit,
                                      bool countRefused) {
  std::lock_guard lock(writerMutex_);
  Connection& w = Writer();
  Transaction tx(w);
  Query(w, "DELETE FROM rate_events WHERE bucket = ? AND at <= ?").Bind(bucket).Bind(now - window).Run();
  std::int64_t count = 0;
  {
    Query q(w, "SELECT count(*) FROM rate_events WHERE bucket = ?");
    q.Bind(bucket);
    if (q.Step()) count = q.Int(0);
  }
  RateDecision d;
  d.allowed = count < limit;
  // With countRefused, refused attempts are stored too, so continued trying pushes the retry time
  // back.
  if (d.allowed || countRefused) {
    Query q(w, "INSERT INTO rate_events (bucket, at) VALUES (?, ?) RETURNING id");
    q.Bind(bucket).Bind(now);
    if (q.Step()) d.eventId = q.Int(0);
    q.Run();
    ++count;
  }
  if (!d.allowed) {
    // One more passes once all but limit - 1 of the events in the window have left it.
    Query q(w, "SELECT at FROM rate_events WHERE bucket = ? ORDER BY at, id LIMIT 1 OFFSET ?");
    // Say limit 3, window 60, events at 10, 20 and 30, and a refused call at 40. If it is not
    // counted, the offset is 0 and retryAt is 10 + 60 = 70. If it is counted, there are four
    // events, the offset is 1 and retryAt is 20 + 60 = 80.
    q.Bind(bucket).Bind(count - limit);
    d.retryAt = (q.Step() ? q.Int(0) : now) + window;
    // A refused call gets no event id, even when its event was stored.
    d.eventId = 0;
  }
  tx.Commit();
  return d;
}

void SqliteDatabase::RateForget(std::int64_t eventId) {
  std::lock_guard lock(writerMutex_);
  Query(Writer(), "DELETE FROM rate_events WHERE id = ?").Bind(eventId).Run();
}

// RateTake clears only the bucket it is asked about, so buckets no longer used are emptied here.
// before must not be later than now minus the longest window in use, or events that still count
// are lost.
void SqliteDatabase::RatePrune(std::int64_t before) {
  std::lock_guard lock(writerMutex_);
  Query(Writer(), "DELETE FROM rate_events WHERE at <= ?").Bind(before).Run();
}

std::int64_t SqliteDatabase::InsertRecord(const std::string& recordClass, std::optional<std::int64_t> owner,
                                          std::int64_t now, const std::string& fields) {
  std::lock_guard lock(writerMutex_);
  Query q(Writer(), "INSERT INTO records (class, owner, created_at, fields) VALUES (?, ?, ?, ?) RETURNING id");
  q.Bind(recordClass).Bind(owner).Bind(now).Bind(fields);
  if (!q.Step()) throw DatabaseError("sqlite: record not stored");
  const std::int64_t id = q.Int(0);
  q.Run();
  return id;
}

// Newest first by id, not by created_at. SQLite takes a negative LIMIT as no limit.
std::vector<RecordRow> SqliteDatabase::LatestRecords(const std::string& recordClass, int limit) {
  Reader r(*this);
  Query q(*r, "SELECT id, class, owner, created_at, fields FROM records WHERE class = ? ORDER BY id DESC LIMIT ?");
  q.Bind(recordClass).Bind(std::int64_t{limit});
  std::vector<RecordRow> rows;
  while (q.Step()) {
    RecordRow row{q.Int(0), q.Text(1), std::nullopt, q.Int(3), q.Text(4)};
    if (!q.Null(2)) row.owner = q.Int(2);
    rows.push_back(std::move(row));
  }
  return rows;
}

bool SqliteDatabase::InsertImage(const ImageRow& image) {
  std::lock_guard lock(writerMutex_);
  // Without a named column, the conflict clause covers any uniqueness clash. The stored image is
  // then kept and the result is false.
  Query q(Writer(), "INSERT INTO images (id, created_at, width, height, jpeg) VALUES (?, ?, ?, ?, ?) ON CONFLICT DO NOTHING");
  q.Bind(image.id).Bind(image.createdAt).Bind(std::int64_t{image.width}).Bind(std::int64_t{image.height}).BindBytes(image.jpeg);
  q.Run();
  return q.Changes() == 1;
}

std::optional<ImageRow> SqliteDatabase::ImageById(const std::string& id) {
  Reader r(*this);
  Query q(*r, "SELECT id, created_at, width, height, jpeg FROM images WHERE id = ?");
  q.Bind(id);
  if (!q.Step()) return std::nullopt;
  return ImageRow{q.Text(0), q.Int(1), static_cast<int>(q.Int(2)), static_cast<int>(q.Int(3)), q.Bytes(4)};
}

namespace {

// Keeps a user's best score on a board. With 500 stored, 600 replaces it and returns true with the
// new score and time; 400, or another 500, updates nothing and returns false with the stored score
// and its earlier time. Both callers hold a transaction, so the two statements see one state.
SubmitOutcome UpsertScore(Connection& w, const ScoreWrite& s) {
  {
    Query q(w,
            "INSERT INTO scores (board, user_id, score, at) VALUES (?, ?, ?, ?) "
            "ON CONFLICT (board, user_id) DO UPDATE SET score = excluded.score, at = excluded.at "
            "WHERE excluded.score > scores.score RETURNING score, at");
    q.Bind(std::int64_t{s.board}).Bind(s.userId).Bind(s.score).Bind(s.now);
    if (q.Step()) {
      SubmitOutcome out{true, q.Int(0), q.Int(1)};
      q.Run();
      return out;
    }
  }
  Query q(w, "SELECT score, at FROM scores WHERE board = ? AND user_id = ?");
  q.Bind(std::int64_t{s.board}).Bind(s.userId);
  if (!q.Step()) throw DatabaseError("sqlite: score vanished");
  return SubmitOutcome{false, q.Int(0), q.Int(1)};
}

}  // namespace

SubmitOutcome SqliteDatabase::SubmitScore(int board, std::int64_t userId, std::int64_t score, std::int64_t now) {
  ScoreWrite write{board, userId, score, now, {}, nullptr};
  // The write is a local that the batch points to, and its result is read right after, so Run must
  // not return before its batch has been handled.
  scoreWrites_.Run(write, [this](const std::vector<ScoreWrite*>& batch) { CommitScores(batch); });
  if (write.error) std::rethrow_exception(write.error);
  return write.out;
}

// Unlike the score itself, an equal score does replace the replay, since the test is >=. A lower
// one is ignored without notice.
void SqliteDatabase::StoreReplay(int board, std::int64_t userId, std::int64_t score, const std::string& replay) {
  std::lock_guard lock(writerMutex_);
  Query q(Writer(),
          "INSERT INTO replays (board, user_id, score, replay) VALUES (?, ?, ?, ?) "
          "ON CONFLICT (board, user_id) DO UPDATE SET score = excluded.score, replay = excluded.replay "
          "WHERE excluded.score >= replays.score");
  q.Bind(std::int64_t{board}).Bind(userId).Bind(score).BindBytes(replay);
  q.Run();
}

std::optional<std::string> SqliteDatabase::ReplayOf(int board, std::int64_t userId) {
  Reader r(*this);
  Query q(*r, "SELECT replay FROM replays WHERE board = ? AND user_id = ?");
  q.Bind(std::int64_t{board}).Bind(userId);
  if (!q.Step()) return std::nullopt;
  return q.Bytes(0);
}

void SqliteDatabase::CommitScores(const std::vector<ScoreWrite*>& batch) {
  std::lock_guard lock(writerMutex_);
  Connection& w = Writer();
  try {
    Transaction tx(w);
    // One commit covers the whole batch, instead of one for each score.
    for (ScoreWrite* s : batch) s->out = UpsertScore(w, *s);
    tx.Commit();
    return;
  } catch (const DatabaseError&) {
    // A lone write has no others to be separated from, so its error goes up without a second try.
    // For larger batches the transaction has already rolled back by now, and the results set in it
    // are overwritten below.
    if (batch.size() == 1) throw;
  }
  // One by one, so that a write that fails fails alone.
  for (ScoreWrite* s : batch) {
    try {
      Transaction tx(w);
      s->out = UpsertScore(w, *s);
      tx.Commit();
    } catch (const DatabaseError&) {
      // Kept with the write it belongs to, so that SubmitScore rethrows it to that caller alone.
      s->error = std::current_exception();
    }
  }
}

// Rows come in no set order, and the name given to visit is valid only during that call, so visit
// must copy it to keep it. The read connection and its snapshot are held throughout, so a slow
// visit can delay the WAL from starting over.
void SqliteDatabase::ForEachScore(int board, const std::function<void(const ScoreEntry&, std::string_view)>& visit) {
  Reader r(*this);
  Query q(*r, "SELECT s.user_id, s.score, s.at, u.username FROM scores s JOIN users u ON u.id = s.user_id WHERE s.board = ?");
  q.Bind(std::int64_t{board});
  while (q.Step()) visit(ScoreEntry{q.Int(0), q.Int(1), q.Int(2)}, q.TextView(3));
}

// Ids 7 and 9 become the single parameter "[7,9]", so one cached statement serves lists of any
// length. The result follows no set order, leaves out unknown ids and names a repeated id once; an
// empty list gives no rows.
std::vector<std::pair<std::int64_t, std::string>> SqliteDatabase::Usernames(const std::vector<std::int64_t>& ids) {
  std::string list = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) list += (i ? "," : "") + std::to_string(ids[i]);
  list += "]";
  Reader r(*this);
  Query q(*r, "SELECT id, username FROM users WHERE id IN (SELECT value FROM json_each(?))");
  q.Bind(list);
  std::vector<std::pair<std::int64_t, std::string>> out;
  while (q.Step()) out.emplace_back(q.Int(0), q.Text(1));
  return out;
}

// Waits for a free reader like any other read, so with the pool fully lent it answers late rather
// than with false.
bool SqliteDatabase::Ping() {
  try {
    Reader r(*this);
    Query q(*r, "SELECT 1");
    return q.Step();
  } catch (const DatabaseError&) {
    return false;
  }
}

}  // namespace zoki::server
