/*
 * Keeps accounts, sessions, rate limits, records, images, replays and scores in PostgreSQL through
 * libpq. Calls borrow a pooled connection with a Lease, run prepared statements on it and give it
 * back when the Lease ends. Session lookups and score writes are handed over in batches, so that
 * several callers can share one query. Committed scores are announced with NOTIFY; a separate
 * connection and thread, started by FollowScores, hear them and pass them to a callback. Migrate
 * has to run before the calls that use the tables.
 */
#include "postgres/postgres_database.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <initializer_list>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include <libpq-fe.h>

namespace zoki::server {

namespace {

// The channel on which every server announces the scores it commits: "board user score at".
constexpr const char* kChannel = "zoki_scores";
// Held while migrating, so that servers starting together migrate one after the other.
constexpr const char* kMigrationLock = "SELECT pg_advisory_lock(7201931)";
constexpr const char* kMigrationUnlock = "SELECT pg_advisory_unlock(7201931)";

using Param = std::optional<std::string>;
Param P(std::int64_t v) { return std::to_string(v); }
Param P(const std::string& v) { return v; }
Param P(const std::optional<std::string>& v) { return v; }
Param P(std::optional<std::int64_t> v) { return v ? Param(std::to_string(*v)) : std::nullopt; }

// Raw bytes travel as text in PostgreSQL's hex form of bytea ("\\x" and two digits a byte).
std::string ByteaHex(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\\x";
  out.reserve(2 + bytes.size() * 2);
  for (const char ch : bytes) {
    // As a plain char, a byte of 0x80 or more could be negative and index before the table; 0xAF
    // gives "af".
    const auto c = static_cast<unsigned char>(ch);
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
  }
  return out;
}
std::string FromByteaHex(const std::string& text) {
  auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  // A server set to the older escape output for bytea answers without this prefix.
  if (text.rfind("\\x", 0) != 0) throw DatabaseError("postgresql: bytea is not in hex form");
  std::string out;
  out.reserve((text.size() - 2) / 2);
  for (std::size_t i = 2; i + 1 < text.size(); i += 2) out += static_cast<char>(digit(text[i]) * 16 + digit(text[i + 1]));
  return out;
}

// Prefers the result's primary message and falls back to the connection's text, which libpq ends
// with a newline. It returns a copy, which callers must take before they clear the result or close
// the connection.
std::string PrimaryMessage(const PGresult* r, PGconn* c) {
  if (r) {
    if (const char* m = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) return m;
  }
  std::string m = c ? PQerrorMessage(c) : "no connection";
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  return m;
}

// "board user score at name": the name is the rest of the line (an older server sent none).
bool ParseAnnouncement(std::string_view text, int& board, ScoreEntry& e, std::string_view& name) {
  // "3 42 1500 1700000000000 ann" gives board 3, the entry {42, 1500, 1700000000000} and the name
  // "ann".
  std::int64_t numbers[4];
  for (std::int64_t& n : numbers) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end == text.data()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  }
  // The fourth number must end at a space or at the end of the text, so "12x" fails there. Just
  // one space is removed; the rest belongs to the name.
  if (!text.empty() && text.front() != ' ') return false;
  if (!text.empty()) text.remove_prefix(1);
  if (numbers[0] < 0 || numbers[0] > 1000) return false;
  board = static_cast<int>(numbers[0]);
  e = ScoreEntry{numbers[1], numbers[2], numbers[3]};
  name = text;
  return true;
}

// Owns one query result and frees it; a moved-from object holds null, which PQclear accepts. What
// View returns points into the result and ends with it.
class Rows {
 public:
  explicit Rows(PGresult* r) : r_(r) {}
  ~Rows() { PQclear(r_); }
  Rows(Rows&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;
  int Count() const { return PQntuples(r_); }
  bool Null(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
  std::string Text(int row, int col) const {
    return std::string(PQgetvalue(r_, row, col), static_cast<std::size_t>(PQgetlength(r_, row, col)));
  }
  std::string_view View(int row, int col) const {
    return std::string_view(PQgetvalue(r_, row, col), static_cast<std::size_t>(PQgetlength(r_, row, col)));
  }
  // SQL NULL arrives as an empty string and would read as 0, so a nullable column needs a call to
  // Null first.
  std::int64_t Int(int row, int col) const { return std::strtoll(PQgetvalue(r_, row, col), nullptr, 10); }
  // For INSERT, UPDATE and DELETE this is the number of rows changed, so an insert skipped by DO
  // NOTHING gives 0.
  std::int64_t Affected() const { return std::strtoll(PQcmdTuples(r_), nullptr, 10); }

 private:
  PGresult* r_;
};

}  // namespace

// One libpq session and the names of the statements prepared in it. libpq keeps this object's
// address for notices, so it must stay where it was made, and one thread at a time may use it.
struct PostgresDatabase::Connection {
  PGconn* pg = nullptr;
  std::unordered_set<std::string> prepared;

  Connection(const std::string& url, const std::function<void(std::string_view)>* log) : log_(log) {
    pg = PQconnectdb(url.c_str());
    if (PQstatus(pg) != CONNECTION_OK) {
      // PQconnectdb returns an object even when connecting fails, and the destructor does not run
      // after a throw here, so it is finished by hand once the message is copied.
      const std::string why = PrimaryMessage(nullptr, pg);
      PQfinish(pg);
      pg = nullptr;
      throw DatabaseError("postgresql: " + why);
    }
    RouteNotices();
    Simple("SET client_min_messages = warning");
  }
  // libpq would print the server's notices (a connection cut by an administrator) to standard
  // error as they are; they go to the server's log instead, one line each.
  void RouteNotices() {
    PQsetNoticeProcessor(
        pg,
        [](void* self, const char* message) {
          const auto* log = static_cast<Connection*>(self)->log_;
          std::string line = std::string("postgresql: ") + message;
          while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
          if (log && *log) (*log)(line);
        },
        this);
  }
  const std::function<void(std::string_view)>* log_;
  ~Connection() {
    if (pg) PQfinish(pg);
  }
  bool Healthy() const { return pg && PQstatus(pg) == CONNECTION_OK; }
  // Prepared statements belong to the server's session, so the set is emptied with it; otherwise
  // Run would use names the new session does not know. The reconnect can fail, so callers check
  // Healthy() again.
  void Reset() {
    PQreset(pg);
    prepared.clear();
  }
  void Log(const std::string& line) const {
    if (log_ && *log_) (*log_)(line);
  }

  /// A statement without parameters, possibly several (migrations).
  void Simple(const char* sql) {
    PGresult* r = PQexec(pg, sql);
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
      const std::string why = PrimaryMessage(r, pg);
      PQclear(r);
      throw DatabaseError("postgresql: " + why);
    }
    PQclear(r);
  }

  /// A prepared statement, prepared on this connection the first time it is used.
  Rows Run(const char* sql, std::initializer_list<Param> params) {
    // The statement's text is its name's source: the address of the literal is stable.
    const std::string name = "s" + std::to_string(reinterpret_cast<std::uintptr_t>(sql));
    // The address stands for the text only with string literals: a buffer freed and reused could
    // give another query the same name and run the old statement.
    if (!prepared.count(name)) {
      PGresult* r = PQprepare(pg, name.c_str(), sql, static_cast<int>(params.size()), nullptr);
      if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        const std::string why = PrimaryMessage(r, pg);
        PQclear(r);
        throw DatabaseError("postgresql: " + why);
      }
      PQclear(r);
      prepared.insert(name);
    }
    std::vector<const char*> values;
    for (const Param& p : params) values.push_back(p ? p->c_str() : nullptr);
    PGresult* r = PQexecPrepared(pg, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0);
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
      const std::string why = PrimaryMessage(r, pg);
      PQclear(r);
      throw DatabaseError("postgresql: " + why);
    }
    return Rows(r);
  }
};

// Lends a pooled connection for one call, reconnecting one that was lost.
class PostgresDatabase::Lease {
 public:
  // Waits without a time limit while the connections are all out, so a thread that holds a lease
  // must not take a second: with a pool of one it would wait for itself.
  explicit Lease(PostgresDatabase& db) : db_(db) {
    std::unique_lock lock(db_.poolMutex_);
    db_.poolFree_.wait(lock, [&] { return !db_.free_.empty(); });
    c_ = db_.free_.back();
    db_.free_.pop_back();
    lock.unlock();
    // Reads what the server may have sent while the connection sat in the pool: a connection
    // the server has closed then shows as lost, and is made anew before it is used.
    if (c_->Healthy()) PQconsumeInput(c_->pg);
    if (!c_->Healthy()) {
      c_->Reset();
      if (!c_->Healthy()) {
        // The destructor does not run when the constructor throws, so the connection goes back
        // here, still lost, for a later lease to try again.
        Return();
        throw DatabaseError("postgresql: cannot reach the database");
      }
    }
  }
  ~Lease() {
    if (c_) Return();
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  Connection* operator->() { return c_; }
  Connection& operator*() { return *c_; }

 private:
  void Return() {
    {
      std::lock_guard lock(db_.poolMutex_);
      db_.free_.push_back(c_);
    }
    db_.poolFree_.notify_one();
    c_ = nullptr;
  }
  PostgresDatabase& db_;
  Connection* c_ = nullptr;
};

namespace {

// A transaction on a leased connection; rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(PostgresDatabase::Connection& c) : c_(c) { c_.Simple("BEGIN"); }
  ~Transaction() {
    // PQexec is used directly because Simple can throw, which a destructor must not do during
    // unwinding. On a lost connection nothing needs sending: the server drops the open transaction
    // itself.
    if (done_ || !c_.Healthy()) return;
    PGresult* r = PQexec(c_.pg, "ROLLBACK");
    PQclear(r);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit() {
    c_.Simple("COMMIT");
    done_ = true;
  }

 private:
  PostgresDatabase::Connection& c_;
  bool done_ = false;
};

// Expects the columns id, username and password_hash in this order. A NULL hash stays an empty
// optional, which keeps it apart from an empty string.
std::optional<UserRow> ReadUser(const Rows& r) {
  if (r.Count() == 0) return std::nullopt;
  UserRow row{r.Int(0, 0), r.Text(0, 1), std::nullopt};
  if (!r.Null(0, 2)) row.passwordHash = r.Text(0, 2);
  return row;
}

}  // namespace

PostgresDatabase::PostgresDatabase(std::string url, int connections, std::function<void(std::string_view)> log)
    : url_(std::move(url)), log_(std::move(log)) {
  // Opens at least one connection whatever the argument, since a lease on an empty pool would wait
  // for ever. connections_ owns them; free_ holds bare pointers to the idle ones.
  for (int i = 0; i < (connections < 1 ? 1 : connections); ++i) {
    connections_.push_back(std::make_unique<Connection>(url_, &log_));
    free_.push_back(connections_.back().get());
  }
}

// The follower thread uses the listener and the callbacks, so it must end before they are
// destroyed.
PostgresDatabase::~PostgresDatabase() { StopFollowing(); }

void PostgresDatabase::Migrate() {
  Lease c(*this);
  // The lock belongs to the session, not to a transaction, so it lasts across the commits below
  // and has to be released on both ways out.
  c->Simple(kMigrationLock);
  try {
    c->Simple("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_at BIGINT NOT NULL)");
    const Rows current = c->Run("SELECT coalesce(max(version), 0) FROM schema_migrations", {});
    // Read under the lock, so a server that had to wait sees what the first one applied. With
    // `done` at 3, versions 1 to 3 are skipped and work starts at 4.
    const std::int64_t done = current.Int(0, 0);
    for (const Migration& m : Migrations()) {
      if (m.number <= done) continue;
      // The schema change and its version row commit together, so a failure leaves neither and the
      // next start tries that migration again.
      Transaction tx(*c);
      c->Simple(m.postgresql.c_str());
      c->Run("INSERT INTO schema_migrations (version, name, applied_at) VALUES ($1, $2, (extract(epoch from now()) * 1000)::bigint)",
             {P(std::int64_t{m.number}), P(m.name)});
      tx.Commit();
    }
  } catch (...) {
    // Unwinding has already rolled back the open transaction, so the unlock is not refused as part
    // of a failed one. If the connection is lost, the lock goes with its session.
    if (c->Healthy()) PQclear(PQexec(c->pg, kMigrationUnlock));
    throw;
  }
  c->Simple(kMigrationUnlock);
}

// Servers that start at once with different values agree on one: the first insert wins, and the
// others read back the stored value instead of their own.
std::string PostgresDatabase::SettingOrPut(const std::string& name, const std::string& value) {
  Lease c(*this);
  c->Run("INSERT INTO settings (name, value) VALUES ($1, $2) ON CONFLICT (name) DO NOTHING", {P(name), P(value)});
  const Rows r = c->Run("SELECT value FROM settings WHERE name = $1", {P(name)});
  if (r.Count() == 0) throw DatabaseError("postgresql: setting vanished");
  return r.Text(0, 0);
}

std::optional<UserRow> PostgresDatabase::UserByKey(const std::string& nameKey) {
  Lease c(*this);
  return ReadUser(c->Run("SELECT id, username, password_hash FROM users WHERE name_key = $1", {P(nameKey)}));
}

std::optional<UserRow> PostgresDatabase::UserById(std::int64_t id) {
  Lease c(*this);
  return ReadUser(c->Run("SELECT id, username, password_hash FROM users WHERE id = $1", {P(id)}));
}

// An empty result means that the name key is taken. The unique key decides this inside the insert,
// so two sign-ups at the same moment cannot both succeed.
std::optional<std::int64_t> PostgresDatabase::InsertUser(const std::string& username, const std::string& nameKey,
                                                         const std::optional<std::string>& passwordHash,
                                                         std::int64_t now) {
  Lease c(*this);
  const Rows r = c->Run(
      "INSERT INTO users (username, name_key, password_hash, created_at) VALUES ($1, $2, $3, $4) "
      "ON CONFLICT (name_key) DO NOTHING RETURNING id",
      {P(username), P(nameKey), P(passwordHash), P(now)});
  if (r.Count() == 0) return std::nullopt;
  return r.Int(0, 0);
}

void PostgresDatabase::SetPasswordHash(std::int64_t userId, const std::string& hash) {
  Lease c(*this);
  c->Run("UPDATE users SET password_hash = $1 WHERE id = $2", {P(hash), P(userId)});
}

std::optional<std::int64_t> PostgresDatabase::DeviceUser(const std::string& deviceHash) {
  Lease c(*this);
  const Rows r = c->Run("SELECT user_id FROM devices WHERE device_hash = $1", {P(deviceHash)});
  if (r.Count() == 0) return std::nullopt;
  return r.Int(0, 0);
}

// False when the device hash is already stored; the existing row keeps its user.
bool PostgresDatabase::InsertDevice(const std::string& deviceHash, std::int64_t userId, std::int64_t now) {
  Lease c(*this);
  const Rows r = c->Run(
      "INSERT INTO devices (device_hash, user_id, created_at) VALUES ($1, $2, $3) ON CONFLICT (device_hash) DO NOTHING",
      {P(deviceHash), P(userId), P(now)});
  return r.Affected() == 1;
}

void PostgresDatabase::InsertSession(const std::string& tokenHash, std::int64_t userId, std::int64_t now) {
  Lease c(*this);
  c->Run("INSERT INTO sessions (token_hash, user_id, created_at, last_used_at) VALUES ($1, $2, $3, $3)",
         {P(tokenHash), P(userId), P(now)});
}

std::optional<SessionRow> PostgresDatabase::Session(const std::string& tokenHash) {
  // Each lookup goes into a query that begins after it was asked for, so it sees every log-out
  // committed before, on any server.
  SessionRead read{&tokenHash, std::nullopt};
  // `read` lives on this stack and is filled through a pointer, so its row can be taken only once
  // Run has returned.
  sessionReads_.Run(read, [this](const std::vector<SessionRead*>& batch) { ReadSessions(batch); });
  return std::move(read.row);
}

// Fills in `row` for each hash found and leaves it empty for an unknown one. A batch of one takes
// the simpler query; a larger one sends its hashes as a single array parameter, so one prepared
// statement fits any batch size.
void PostgresDatabase::ReadSessions(const std::vector<SessionRead*>& batch) {
  Lease c(*this);
  if (batch.size() == 1) {
    const Rows r = c->Run(
        "SELECT s.user_id, s.last_used_at, u.username FROM sessions s JOIN users u ON u.id = s.user_id "
        "WHERE s.token_hash = $1",
        {P(*batch.front()->tokenHash)});
    if (r.Count() != 0) batch.front()->row = SessionRow{r.Int(0, 0), r.Int(0, 1), r.Text(0, 2)};
    return;
  }
  // An array of the hashes, each quoted (they are our own hex, but a quote or backslash in one
  // would be escaped all the same).
  std::string list = "{";
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (i) list += ',';
    list += '"';
    for (const char ch : *batch[i]->tokenHash) {
      if (ch == '"' || ch == '\\') list += '\\';
      list += ch;
    }
    list += '"';
  }
  list += '}';
  const Rows r = c->Run(
      "SELECT s.token_hash, s.user_id, s.last_used_at, u.username FROM sessions s JOIN users u ON u.id = s.user_id "
      "WHERE s.token_hash = ANY($1::text[])",
      {P(list)});
  // The keys are views into `r`, which therefore has to outlive the map.
  std::unordered_map<std::string_view, SessionRow> found;
  for (int i = 0; i < r.Count(); ++i) found.emplace(r.View(i, 0), SessionRow{r.Int(i, 1), r.Int(i, 2), r.Text(i, 3)});
  for (SessionRead* read : batch) {
    // The same token may be asked for twice at once.
    if (const auto it = found.find(*read->tokenHash); it != found.end()) read->row = it->second;
  }
}

void PostgresDatabase::TouchSession(const std::string& tokenHash, std::int64_t now) {
  Lease c(*this);
  // The last condition keeps the time from moving backwards when requests finish out of order.
  c->Run("UPDATE sessions SET last_used_at = $1 WHERE token_hash = $2 AND last_used_at < $1", {P(now), P(tokenHash)});
}

bool PostgresDatabase::DeleteSession(const std::string& tokenHash) {
  Lease c(*this);
  return c->Run("DELETE FROM sessions WHERE token_hash = $1", {P(tokenHash)}).Affected() == 1;
}

void PostgresDatabase::DeleteSessionsUnusedSince(std::int64_t before) {
  Lease c(*this);
  c->Run("DELETE FROM sessions WHERE last_used_at < $1", {P(before)});
}

// Admits the call while fewer than `limit` events of the last `window` are in the bucket. With
// countRefused a refused call is stored too, and so lengthens the wait.
RateDecision PostgresDatabase::RateTake(const std::string& bucket, std::int64_t now, std::int64_t window, int limit,
                                        bool countRefused) {
  Lease c(*this);
  // Declared after the lease, so it is destroyed first and rolls back before the connection
  // returns to the pool.
  Transaction tx(*c);
  // One bucket at a time across every server: count and insert cannot interleave.
  c->Run("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {P(bucket)});
  // With now at 100 and a window of 60, events at 40 or before go and one at 41 still counts. The
  // count below relies on this and has no time condition.
  c->Run("DELETE FROM rate_events WHERE bucket = $1 AND at <= $2", {P(bucket), P(now - window)});
  std::int64_t count = c->Run("SELECT count(*) FROM rate_events WHERE bucket = $1", {P(bucket)}).Int(0, 0);
  RateDecision d;
  d.allowed = count < limit;
  if (d.allowed || countRefused) {
    d.eventId = c->Run("INSERT INTO rate_events (bucket, at) VALUES ($1, $2) RETURNING id", {P(bucket), P(now)}).Int(0, 0);
    ++count;
  }
  if (!d.allowed) {
    // One more passes once all but limit - 1 of the events in the window have left it.
    const Rows r = c->Run("SELECT at FROM rate_events WHERE bucket = $1 ORDER BY at, id LIMIT 1 OFFSET $2",
                          {P(bucket), P(count - limit)});
    // With limit 3 and events at 10, 20 and 30, a refused call that is not counted reads offset 0
    // and may retry at 10 + window. Counted at 40, it makes the count 4 and the offset 1, so the
    // time is 20 + window, when only 30 and 40 remain. Without a row, as with limit 0, `now`
    // stands in.
    d.retryAt = (r.Count() ? r.Int(0, 0) : now) + window;
    // A refused call hands out no event id, so the caller gets none to take back with RateForget.
    d.eventId = 0;
  }
  tx.Commit();
  return d;
}

void PostgresDatabase::RateForget(std::int64_t eventId) {
  Lease c(*this);
  c->Run("DELETE FROM rate_events WHERE id = $1", {P(eventId)});
}

void PostgresDatabase::RatePrune(std::int64_t before) {
  Lease c(*this);
  // `before` must not be later than now minus the longest window in use, or events that still
  // count are lost.
  c->Run("DELETE FROM rate_events WHERE at <= $1", {P(before)});
}

std::int64_t PostgresDatabase::InsertRecord(const std::string& recordClass, std::optional<std::int64_t> owner,
                                            std::int64_t now, const std::string& fields) {
  Lease c(*this);
  return c->Run("INSERT INTO records (class, owner, created_at, fields) VALUES ($1, $2, $3, $4) RETURNING id",
                {P(recordClass), P(owner), P(now), P(fields)})
      .Int(0, 0);
}

std::vector<RecordRow> PostgresDatabase::LatestRecords(const std::string& recordClass, int limit) {
  Lease c(*this);
  const Rows r = c->Run(
      "SELECT id, class, owner, created_at, fields FROM records WHERE class = $1 ORDER BY id DESC LIMIT $2",
      {P(recordClass), P(std::int64_t{limit})});
  std::vector<RecordRow> rows;
  for (int i = 0; i < r.Count(); ++i) {
    RecordRow row{r.Int(i, 0), r.Text(i, 1), std::nullopt, r.Int(i, 3), r.Text(i, 4)};
    // Int would turn NULL into user 0, so the owner is set only when the column holds one.
    if (!r.Null(i, 2)) row.owner = r.Int(i, 2);
    rows.push_back(std::move(row));
  }
  return rows;
}

bool PostgresDatabase::InsertImage(const ImageRow& image) {
  Lease c(*this);
  return c->Run("INSERT INTO images (id, created_at, width, height, jpeg) VALUES ($1, $2, $3, $4, $5::bytea) "
                "ON CONFLICT DO NOTHING",
                {P(image.id), P(image.createdAt), P(std::int64_t{image.width}), P(std::int64_t{image.height}),
                 P(ByteaHex(image.jpeg))})
             .Affected() == 1;
}

std::optional<ImageRow> PostgresDatabase::ImageById(const std::string& id) {
  Lease c(*this);
  const Rows r = c->Run("SELECT id, created_at, width, height, jpeg FROM images WHERE id = $1", {P(id)});
  if (r.Count() == 0) return std::nullopt;
  return ImageRow{r.Text(0, 0), r.Int(0, 1), static_cast<int>(r.Int(0, 2)), static_cast<int>(r.Int(0, 3)),
                  FromByteaHex(r.Text(0, 4))};
}

// An equal score replaces the stored replay, whereas SubmitScore leaves an equal score alone and
// keeps its earlier time. A lower score changes nothing.
void PostgresDatabase::StoreReplay(int board, std::int64_t userId, std::int64_t score, const std::string& replay) {
  Lease c(*this);
  c->Run("INSERT INTO replays (board, user_id, score, replay) VALUES ($1, $2, $3, $4::bytea) "
         "ON CONFLICT (board, user_id) DO UPDATE SET score = EXCLUDED.score, replay = EXCLUDED.replay "
         "WHERE replays.score <= EXCLUDED.score",
         {P(std::int64_t{board}), P(userId), P(score), P(ByteaHex(replay))});
}

std::optional<std::string> PostgresDatabase::ReplayOf(int board, std::int64_t userId) {
  Lease c(*this);
  const Rows r = c->Run("SELECT replay FROM replays WHERE board = $1 AND user_id = $2", {P(std::int64_t{board}), P(userId)});
  if (r.Count() == 0) return std::nullopt;
  return FromByteaHex(r.Text(0, 0));
}

SubmitOutcome PostgresDatabase::SubmitScore(int board, std::int64_t userId, std::int64_t score, std::int64_t now) {
  ScoreWrite write{board, userId, score, now, {}, nullptr};
  scoreWrites_.Run(write, [this](const std::vector<ScoreWrite*>& batch) { CommitScores(batch); });
  // CommitScores stores a failure in the write it belongs to when it goes one by one; here it is
  // thrown again to that write's own caller.
  if (write.error) std::rethrow_exception(write.error);
  return write.out;
}

void PostgresDatabase::CommitScores(const std::vector<ScoreWrite*>& batch) {
  try {
    CommitScoresTogether(batch);
  } catch (const DatabaseError&) {
    if (batch.size() == 1) throw;
    // One by one, so that a write that fails fails alone.
    for (ScoreWrite* w : batch) {
      // Sending a write again cannot spoil the board, because the upsert replaces a score only
      // with a higher one.
      try {
        CommitScoresTogether({w});
      } catch (const DatabaseError&) {
        w->error = std::current_exception();
      }
    }
  }
}

void PostgresDatabase::CommitScoresTogether(const std::vector<ScoreWrite*>& batch) {
  // One row per player and board: the highest score, the earliest time of it. Sorted, so that
  // batches of several servers lock the rows they share in the same order.
  std::vector<const ScoreWrite*> rows(batch.begin(), batch.end());
  // For one player and board, 500 at 10, 800 at 20 and 800 at 15 sort as 800 at 15, 800 at 20, 500
  // at 10, and the erase keeps the first. Duplicates must go because ON CONFLICT DO UPDATE refuses
  // to change one row twice in a statement.
  std::sort(rows.begin(), rows.end(), [](const ScoreWrite* a, const ScoreWrite* b) {
    if (a->board != b->board) return a->board < b->board;
    if (a->userId != b->userId) return a->userId < b->userId;
    if (a->score != b->score) return a->score > b->score;
    return a->now < b->now;
  });
  rows.erase(std::unique(rows.begin(), rows.end(),
                         [](const ScoreWrite* a, const ScoreWrite* b) { return a->board == b->board && a->userId == b->userId; }),
             rows.end());
  // Position i in each of the four arrays describes one row, and unnest joins them again, so they
  // must stay equally long.
  std::string boards = "{", users = "{", scores = "{", times = "{";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const char* comma = i ? "," : "";
    boards += comma + std::to_string(rows[i]->board);
    users += comma + std::to_string(rows[i]->userId);
    scores += comma + std::to_string(rows[i]->score);
    times += comma + std::to_string(rows[i]->now);
  }
  boards += "}";
  users += "}";
  scores += "}";
  times += "}";
  Lease c(*this);
  // The upserts and their announcements are one statement, so one transaction: the other
  // servers hear of the scores exactly when they are committed. A row that was not improved
  // answers with the best the statement found.
  const Rows r = c->Run(
      "WITH input AS ("
      " SELECT * FROM unnest($1::int[], $2::bigint[], $3::int[], $4::bigint[]) AS t(board, user_id, score, at)),"
      " up AS ("
      " INSERT INTO scores (board, user_id, score, at) SELECT board, user_id, score, at FROM input ORDER BY board, user_id"
      " ON CONFLICT (board, user_id) DO UPDATE SET score = EXCLUDED.score, at = EXCLUDED.at"
      " WHERE scores.score < EXCLUDED.score"
      " RETURNING board, user_id, score, at),"
      " told AS ("
      " SELECT up.board, up.user_id, up.score, up.at, pg_notify('zoki_scores',"
      " up.board || ' ' || up.user_id || ' ' || up.score || ' ' || up.at || ' ' || u.username)"
      " FROM up JOIN users u ON u.id = up.user_id) "
      "SELECT i.board, i.user_id, coalesce(t.score, s.score), coalesce(t.at, s.at), t.user_id IS NOT NULL"
      " FROM input i LEFT JOIN told t ON t.board = i.board AND t.user_id = i.user_id"
      " LEFT JOIN scores s ON s.board = i.board AND s.user_id = i.user_id",
      {P(boards), P(users), P(scores), P(times)});
  // The outer SELECT sees the scores table as it was before the statement, so an improved row has
  // to come from `told`, and coalesce turns to the stored row otherwise. `improved` is true just
  // for rows the upsert inserted or raised.
  struct Best {
    std::int64_t score = -1;
    std::int64_t at = 0;
    bool improved = false;
  };
  std::map<std::pair<int, std::int64_t>, Best> found;
  for (int i = 0; i < r.Count(); ++i) {
    if (r.Null(i, 2)) continue;  // a row another server made after this statement began
    found[{static_cast<int>(r.Int(i, 0)), r.Int(i, 1)}] = Best{r.Int(i, 2), r.Int(i, 3), r.View(i, 4) == "t"};
  }
  std::map<std::pair<int, std::int64_t>, const ScoreWrite*> sent;
  for (const ScoreWrite* w : rows) sent[{w->board, w->userId}] = w;
  for (ScoreWrite* w : batch) {
    auto it = found.find({w->board, w->userId});
    if (it == found.end()) {
      // A new statement sees the row that the earlier snapshot could not. Keeping it in `found`
      // spares another query for a second post of the same player.
      const Rows again = c->Run("SELECT score, at FROM scores WHERE board = $1 AND user_id = $2",
                                {P(std::int64_t{w->board}), P(w->userId)});
      if (again.Count() == 0) throw DatabaseError("postgresql: score vanished");
      it = found.emplace(std::make_pair(w->board, w->userId), Best{again.Int(0, 0), again.Int(0, 1), false}).first;
    }
    // Of several posts of one player in a batch only the one sent can have improved the board.
    const bool mine = it->second.improved && sent[{w->board, w->userId}] == w;
    // The player's posts in the batch all get the same best. With 500 and 800 sent to a board that
    // held 600, the 800 counts as improved and the 500 answers false with 800.
    w->out = SubmitOutcome{mine, it->second.score, it->second.at};
  }
}

// `visit` runs while a connection is leased, so a visitor that calls this database again could
// wait for ever on a small pool. The name it gets is valid only during the call. Pages are
// separate queries, so scores committed meanwhile may or may not be seen.
void PostgresDatabase::ForEachScore(int board, const std::function<void(const ScoreEntry&, std::string_view)>& visit) {
  // In pages along the primary key, so a board of millions never sits in one result.
  std::int64_t after = std::numeric_limits<std::int64_t>::min();
  for (;;) {
    Lease c(*this);
    const Rows r = c->Run(
        "SELECT s.user_id, s.score, s.at, u.username FROM scores s JOIN users u ON u.id = s.user_id "
        "WHERE s.board = $1 AND s.user_id > $2 ORDER BY s.user_id LIMIT 20000",
        {P(std::int64_t{board}), P(after)});
    for (int i = 0; i < r.Count(); ++i) {
      visit(ScoreEntry{r.Int(i, 0), r.Int(i, 1), r.Int(i, 2)}, r.View(i, 3));
      after = r.Int(i, 0);
    }
    // The number must match the LIMIT above, as a short page marks the end. With 40000 scores a
    // third, empty page ends the loop.
    if (r.Count() < 20000) return;
  }
}

// Unknown ids are absent, a repeated id comes back once and the order is not fixed, so callers
// match by id. An empty list becomes "{}" and finds nothing.
std::vector<std::pair<std::int64_t, std::string>> PostgresDatabase::Usernames(const std::vector<std::int64_t>& ids) {
  std::string list = "{";
  for (std::size_t i = 0; i < ids.size(); ++i) list += (i ? "," : "") + std::to_string(ids[i]);
  list += "}";
  Lease c(*this);
  const Rows r = c->Run("SELECT id, username FROM users WHERE id = ANY($1::bigint[])", {P(list)});
  std::vector<std::pair<std::int64_t, std::string>> out;
  for (int i = 0; i < r.Count(); ++i) out.emplace_back(r.Int(i, 0), r.Text(i, 1));
  return out;
}

bool PostgresDatabase::Ping() {
  // A pooled connection the server has just cut may not show it yet (the termination arrives
  // after the lease looked): one failed query then means that connection, not the database, so
  // a second try, on a connection made anew, gives the answer.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      // The lease ends with its attempt, so a connection that failed goes back to the pool, where
      // the next lease to take it finds it lost and resets it.
      Lease c(*this);
      c->Run("SELECT 1", {});
      return true;
    } catch (const DatabaseError&) {
    }
  }
  return false;
}

// Both callbacks are stored before the thread starts and then run on that thread, not on the
// caller's.
void PostgresDatabase::FollowScores(ScoreHeard onScore, std::function<void()> onResync) {
  onScore_ = std::move(onScore);
  onResync_ = std::move(onResync);
  // Listening before the caller loads the boards: nothing committed in between is missed.
  listener_ = std::make_unique<Connection>(url_, &log_);
  listener_->Simple("LISTEN zoki_scores");
  // A byte written to this pipe ends the waits in Follow. It is not read there, so a later poll
  // returns at once too.
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw DatabaseError("postgresql: no pipe for the listener");
  follower_ = std::thread([this] { Follow(); });
}

// Does nothing when no thread runs, so a second call, such as the destructor's, is harmless. The
// flag is set before the byte that wakes the loop, and the pipe is closed only after the join
// because the thread still polls it.
void PostgresDatabase::StopFollowing() {
  if (!follower_.joinable()) return;
  stopping_ = true;
  const char byte = 1;
  (void)!write(wake_[1], &byte, 1);
  follower_.join();
  close(wake_[0]);
  close(wake_[1]);
}

void PostgresDatabase::Follow() {
  bool reload = false;  // announcements may have been missed: reload the boards before going on
  while (!stopping_) {
    if (!listener_->Healthy()) {
      // Lost: reconnect and listen again.
      listener_->Reset();
      bool back = listener_->Healthy();
      if (back) {
        try {
          listener_->Simple("LISTEN zoki_scores");
          // Announcements sent while the connection was down are not delivered later, so the
          // boards are read again, and only after LISTEN: a score committed between the two would
          // otherwise be missed.
          reload = true;
        } catch (const std::exception&) {
          back = false;
        }
      }
      if (!back) {
        pollfd wait{wake_[0], POLLIN, 0};
        poll(&wait, 1, 1000);
        continue;
      }
    }
    if (reload) {
      try {
        if (onResync_) onResync_();
        // Stays set when the callback throws, so the reload is tried again until it succeeds.
        reload = false;
        listener_->Log("postgresql: listening for scores again; boards reloaded");
      } catch (const std::exception&) {
        pollfd wait{wake_[0], POLLIN, 0};
        poll(&wait, 1, 1000);
        continue;
      }
    }
    pollfd fds[2] = {{PQsocket(listener_->pg), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, 1000) < 0) continue;
    if (fds[1].revents) break;
    if (!fds[0].revents) continue;
    if (!PQconsumeInput(listener_->pg)) continue;  // the connection is gone: Healthy() says so next time
    // One wake-up can bring several announcements, and poll does not report those already in
    // libpq's queue, so the queue is emptied here.
    while (PGnotify* n = PQnotifies(listener_->pg)) {
      if (std::string(n->relname) == kChannel) {
        int board = -1;
        ScoreEntry e;
        std::string_view name;
        if (ParseAnnouncement(n->extra, board, e, name) && onScore_) onScore_(board, e, name);
      }
      // `name` points into the notification's text, so the callback must copy it if it keeps it.
      PQfreemem(n);
    }
  }
}

}  // namespace zoki::server
