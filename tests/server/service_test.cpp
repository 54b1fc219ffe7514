// The service on each database, with a clock the tests move: limits over their sliding
// windows, token lifetimes, rehashing, device players, records and boards.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "http/open_database.hpp"
#include "service/service.hpp"
#include "service/sqlite_database.hpp"
#include "support.hpp"

namespace zoki::server {
namespace {

using test::TestDatabase;

constexpr std::int64_t kStart = 1'800'000'000'000;  // ms since the epoch
constexpr std::int64_t kMinute = 60'000;
const std::string kPassword = "drums at dawn";

class ServiceTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>(GetParam());
    ZOKI_NEED_DB(*db_);
    settings_.hashOpsLimit = 1;
    settings_.hashMemLimit = 8192;
    settings_.limits.authPerAddress = 1000;
    service_ = Open();
  }
  /// A new service on the test's database; the one before goes first, since a server's SQLite
  /// file takes one service at a time.
  std::unique_ptr<Service> Open() {
    service_.reset();
    ServiceOptions o;
    o.settings = settings_;
    o.clock = [this] { return now_.load(); };
    // As a server opens it: a SQLite file is then the service's alone.
    return std::make_unique<Service>(OpenDatabase(db_->url(), 2, {}, true), o);
  }
  Session SignUp(const std::string& name) {
    Result<Session> s = service_->SignUp(name, kPassword, client_);
    EXPECT_TRUE(s) << s.error().message;
    return s ? s.value() : Session{};
  }
  void Advance(std::int64_t ms) { now_ += ms; }

  std::unique_ptr<TestDatabase> db_;
  ServiceSettings settings_;
  std::atomic<std::int64_t> now_{kStart};
  Client client_{"10.1.2.3"};
  std::unique_ptr<Service> service_;
};

TEST_P(ServiceTest, SignUpLogInAndLogOut) {
  const Session first = SignUp("Zoki");
  EXPECT_EQ(first.user.username, "Zoki");
  EXPECT_EQ(first.token.size(), 43u);
  for (const char* taken : {"zoki", "ＺＯＫＩ"}) {
    const Result<Session> again = service_->SignUp(taken, kPassword, client_);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, ErrorCode::UsernameTaken);
  }
  const Result<Session> login = service_->LogIn("ｚｏｋｉ", kPassword, client_);
  ASSERT_TRUE(login);
  EXPECT_EQ(login->user.username, "Zoki");  // shown as first written
  EXPECT_NE(login->token, first.token);     // a new log-in, a new token; the old one still works
  EXPECT_TRUE(service_->Me(first.token));
  ASSERT_TRUE(service_->LogOut(login->token));
  EXPECT_EQ(service_->Me(login->token).error().code, ErrorCode::InvalidToken);
  EXPECT_EQ(service_->LogOut(login->token).error().code, ErrorCode::InvalidToken);
  EXPECT_TRUE(service_->Me(first.token));
}

TEST_P(ServiceTest, WrongPasswordAndUnknownNameAnswerAlike) {
  SignUp("Zoki");
  const Result<Session> wrong = service_->LogIn("Zoki", "not the password", client_);
  const Result<Session> unknown = service_->LogIn("Nobody", kPassword, client_);
  const Result<Session> invalid = service_->LogIn("no such name!", kPassword, client_);
  for (const auto* r : {&wrong, &unknown, &invalid}) {
    ASSERT_FALSE(*r);
    EXPECT_EQ(r->error().code, ErrorCode::InvalidCredentials);
    EXPECT_EQ(r->error().message, wrong.error().message);
  }
}

TEST_P(ServiceTest, FailedLogInsPerAccountOverASlidingWindow) {
  SignUp("Zoki");
  // Ten failures, one a minute apart from the first: the eleventh try is refused, even with the
  // right password, until the first failure leaves the ten-minute window.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(service_->LogIn("Zoki", "wrong password", client_).error().code, ErrorCode::InvalidCredentials);
    if (i == 0) Advance(kMinute);
  }
  Result<Session> refused = service_->LogIn("zoki", kPassword, client_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, ErrorCode::RateLimited);
  EXPECT_EQ(refused.error().retryAfterSeconds, 540);  // the first failure leaves at 10 min
  // Refused attempts do not count: after the wait, exactly one more gets through.
  for (int i = 0; i < 5; ++i) service_->LogIn("zoki", "wrong password", client_);
  Advance(540 * 1000 - 1);
  EXPECT_EQ(service_->LogIn("zoki", kPassword, client_).error().code, ErrorCode::RateLimited);
  Advance(1);
  EXPECT_TRUE(service_->LogIn("zoki", kPassword, client_));
  // A right password is no failure: the window still holds nine, so one more wrong try fits.
  EXPECT_EQ(service_->LogIn("zoki", "wrong password", client_).error().code, ErrorCode::InvalidCredentials);
  EXPECT_EQ(service_->LogIn("zoki", kPassword, client_).error().code, ErrorCode::RateLimited);
  // Names nobody has are limited alike, so the limit tells nothing about which names exist.
  for (int i = 0; i < 10; ++i) service_->LogIn("ghost", "wrong password", client_);
  EXPECT_EQ(service_->LogIn("ghost", "wrong password", client_).error().code, ErrorCode::RateLimited);
}

TEST_P(ServiceTest, SignUpsAndLogInsPerAddressCountRefusedOnes) {
  settings_.limits.authPerAddress = 3;
  service_ = Open();
  SignUp("Zoki");
  EXPECT_TRUE(service_->LogIn("Zoki", kPassword, client_));
  EXPECT_EQ(service_->LogIn("Zoki", "wrong password", client_).error().code, ErrorCode::InvalidCredentials);
  Advance(30'000);
  const Result<Session> fourth = service_->SignUp("Other", kPassword, client_);
  ASSERT_FALSE(fourth);
  EXPECT_EQ(fourth.error().code, ErrorCode::RateLimited);
  EXPECT_EQ(fourth.error().retryAfterSeconds, 30);
  // Refused requests count too: three more at 31 and 32 s keep the window full at 60 s.
  Advance(1000);
  service_->LogIn("Zoki", kPassword, client_);
  Advance(1000);
  service_->LogIn("Zoki", kPassword, client_);
  Advance(28'000);
  const Result<Session> still = service_->LogIn("Zoki", kPassword, client_);
  ASSERT_FALSE(still);
  EXPECT_EQ(still.error().retryAfterSeconds, 31);  // when the one at 31 s has left the window
  EXPECT_TRUE(service_->LogIn("Zoki", kPassword, Client{"10.9.9.9"}));  // another address
  Advance(31'000);
  EXPECT_TRUE(service_->LogIn("Zoki", kPassword, client_));
}

TEST_P(ServiceTest, TokensLiveThirtyDaysFromTheirLastUse) {
  const Session s = SignUp("Zoki");
  constexpr std::int64_t kDay = 86'400'000;
  Advance(29 * kDay);
  EXPECT_TRUE(service_->Me(s.token));  // used: the thirty days start again
  Advance(29 * kDay);
  EXPECT_TRUE(service_->Me(s.token));
  Advance(30 * kDay + 1);
  EXPECT_EQ(service_->Me(s.token).error().code, ErrorCode::InvalidToken);
  for (const char* bad : {"", "short", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}) {
    EXPECT_EQ(service_->Me(bad).error().code, ErrorCode::InvalidToken) << bad;
  }
}

TEST_P(ServiceTest, RehashesOnLogInWhenTheLimitsChange) {
  SignUp("Zoki");
  settings_.hashOpsLimit = 2;
  service_.reset();
  service_ = Open();
  EXPECT_TRUE(service_->LogIn("Zoki", kPassword, client_));
  // The new hash is of the new limits; the old server's limits would rehash it again.
  settings_.hashOpsLimit = 1;
  service_.reset();
  service_ = Open();
  EXPECT_TRUE(service_->LogIn("Zoki", kPassword, client_));
  if (GetParam() == "sqlite") {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(db_->url().substr(7).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT password_hash FROM users", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    const std::string hash = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_NE(hash.find("t=1,"), std::string::npos) << hash;
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
}

TEST_P(ServiceTest, DevicesGetOneAnonymousPlayerEach) {
  const std::string device(40, 'q');
  const Result<Session> first = service_->LogInDevice(device, client_);
  ASSERT_TRUE(first);
  const std::string& name = first->user.username;
  ASSERT_EQ(name.size(), 13u);
  EXPECT_EQ(name.rfind("player-", 0), 0u);
  EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz234567", 7), std::string::npos) << name;
  const Result<Session> again = service_->LogInDevice(device, client_);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->user.id, first->user.id);
  EXPECT_NE(service_->LogInDevice(std::string(40, 'r'), client_)->user.id, first->user.id);
  // A device player has no password: a password log-in for it fails like any other.
  EXPECT_EQ(service_->LogIn(name, "", client_).error().code, ErrorCode::InvalidCredentials);
  EXPECT_EQ(service_->LogInDevice(std::string(31, 'q'), client_).error().code, ErrorCode::InvalidDeviceId);
}

TEST_P(ServiceTest, RecordsPerAddressOverAWindow) {
  settings_.limits.recordsPerAddress = 2;
  service_ = Open();
  const nlohmann::json fields = {{"message", "hello"}};
  EXPECT_TRUE(service_->PostRecord("TestClass", std::nullopt, fields, client_));
  EXPECT_TRUE(service_->PostRecord("TestClass", std::nullopt, fields, client_));
  EXPECT_EQ(service_->PostRecord("TestClass", std::nullopt, fields, client_).error().code, ErrorCode::RateLimited);
  Advance(kMinute);
  const Session s = SignUp("Zoki");
  const Result<RecordStored> owned = service_->PostRecord("TestClass", s.token, fields, client_);
  ASSERT_TRUE(owned);
  EXPECT_EQ(owned->createdAt, now_.load());
  EXPECT_EQ(service_->PostRecord("TestClass", std::string(43, 'A'), fields, client_).error().code,
            ErrorCode::InvalidToken);
  const Result<std::vector<RecordRow>> rows = service_->LatestRecords("TestClass", 100);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ(rows->front().owner, s.user.id);  // newest first
  EXPECT_EQ(rows->back().owner, std::nullopt);
  EXPECT_EQ(nlohmann::json::parse(rows->front().fields), fields);
}

TEST_P(ServiceTest, BoardsRankTheBestScoreOfEachPlayer) {
  settings_.replays.required = false;  // any scores: proofs by replay are tested with the replays
  service_ = Open();
  const Session a = SignUp("alpha");
  const Session b = SignUp("bravo");
  const Session c = SignUp("charlie");
  const Session d = SignUp("delta");
  EXPECT_EQ(service_->PostScore(a.token, 1, 300)->rank, 1);
  Advance(1);
  service_->PostScore(b.token, 1, 200);
  Advance(1);
  service_->PostScore(c.token, 1, 200);
  Advance(1);
  const Result<ScorePosted> low = service_->PostScore(d.token, 1, 100);
  EXPECT_EQ(low->rank, 4);
  const Result<ScorePosted> worse = service_->PostScore(b.token, 1, 150);
  EXPECT_FALSE(worse->improved);
  EXPECT_EQ(worse->best, 200);
  EXPECT_EQ(worse->rank, 2);

  const Result<BoardPage> page = service_->Scores(1, 10, 0);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->total, 4);
  std::vector<std::pair<std::string, std::int64_t>> got;
  for (const BoardEntry& e : page->entries) got.emplace_back(e.username, e.rank);
  const std::vector<std::pair<std::string, std::int64_t>> want = {{"alpha", 1}, {"bravo", 2}, {"charlie", 2}, {"delta", 4}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(service_->Scores(1, 2, 2)->entries.front().username, "charlie");
  EXPECT_TRUE(service_->Scores(1, 10, 4)->entries.empty());
  EXPECT_EQ(service_->Scores(0, 10, 0)->total, 0);  // boards are apart

  const Result<MyPlace> around = service_->ScoresAroundMe(c.token, 1, 1);
  ASSERT_TRUE(around && around->me);
  EXPECT_EQ(around->me->rank, 2);
  ASSERT_EQ(around->entries.size(), 3u);
  EXPECT_EQ(around->entries[0].username, "bravo");
  EXPECT_EQ(around->entries[2].username, "delta");
  EXPECT_EQ(service_->ScoresAroundMe(a.token, 1, 5)->entries.size(), 4u);
  const Result<MyPlace> none = service_->ScoresAroundMe(a.token, 2, 5);
  EXPECT_FALSE(none->me);
  EXPECT_TRUE(none->entries.empty());

  // A new server on the same database loads the same order.
  service_.reset();
  service_ = Open();
  EXPECT_EQ(service_->Scores(1, 10, 0)->entries[2].username, "charlie");
  EXPECT_EQ(service_->ScoresAroundMe(d.token, 1, 0)->me->rank, 4);
}

// Posts that arrive together share a commit: each still answers with its player's best after
// it, the one carrying a player's highest score improved, and the board keeps every maximum.
TEST_P(ServiceTest, ScoresSentAtOnceKeepEachPlayersBest) {
  settings_.replays.required = false;  // any scores: proofs by replay are tested with the replays
  service_ = Open();
  constexpr int kPlayers = 6;
  constexpr int kThreads = 8;
  constexpr int kPosts = 40;
  std::vector<std::string> tokens;
  for (int p = 0; p < kPlayers; ++p) tokens.push_back(service_->LogInDevice(std::string(40, static_cast<char>('a' + p)), client_)->token);
  struct Sent {
    int player;
    std::int64_t score;
    Result<ScorePosted> answer;
  };
  std::vector<std::vector<Sent>> sent(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPosts; ++i) {
        const int player = (t + i) % kPlayers;
        // Distinct scores, so that each player's highest is sent once.
        const std::int64_t score = 1 + (i * kThreads + t) * 7 % (kThreads * kPosts);
        sent[static_cast<std::size_t>(t)].push_back(
            Sent{player, score, service_->PostScore(tokens[static_cast<std::size_t>(player)], 2, score)});
      }
    });
  }
  for (std::thread& t : threads) t.join();
  std::int64_t highest[kPlayers] = {};
  for (const auto& list : sent) {
    for (const Sent& s : list) highest[s.player] = std::max(highest[s.player], s.score);
  }
  for (const auto& list : sent) {
    for (const Sent& s : list) {
      ASSERT_TRUE(s.answer) << s.answer.error().message;
      EXPECT_GE(s.answer->best, s.score);
      EXPECT_LE(s.answer->best, highest[s.player]);
      if (s.score == highest[s.player]) {
        EXPECT_TRUE(s.answer->improved) << s.player;
      }
      if (s.answer->improved) {
        EXPECT_EQ(s.answer->best, s.score);
      }
    }
  }
  // The index and, after a restart, the database agree on every best.
  for (int restart = 0; restart < 2; ++restart) {
    SCOPED_TRACE(restart);
    const Result<BoardPage> page = service_->Scores(2, 10, 0);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->total, kPlayers);
    for (int p = 0; p < kPlayers; ++p) {
      const Result<MyPlace> mine = service_->ScoresAroundMe(tokens[static_cast<std::size_t>(p)], 2, 0);
      ASSERT_TRUE(mine && mine->me);
      EXPECT_EQ(mine->me->score, highest[p]);
    }
    service_.reset();
    service_ = Open();
  }
}

// Tokens checked at once (on PostgreSQL they share a query): each answers with its own player,
// and one logged out just before answers invalid_token, also while others are being read.
TEST_P(ServiceTest, TokensCheckedAtOnceEachFindTheirOwnPlayer) {
  constexpr int kPlayers = 12;
  constexpr int kThreads = 8;
  std::vector<Session> players;
  for (int p = 0; p < kPlayers; ++p) {
    players.push_back(service_->LogInDevice(std::string(40, static_cast<char>('a' + p)), client_).value());
  }
  ASSERT_TRUE(service_->LogOut(players[0].token));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 60; ++i) {
        const Session& p = players[static_cast<std::size_t>((t * 7 + i) % kPlayers)];
        const Result<User> me = service_->Me(p.token);
        const bool right = &p == &players[0] ? !me && me.error().code == ErrorCode::InvalidToken
                                             : me && me->id == p.user.id && me->username == p.user.username;
        if (!right) ++wrong;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_P(ServiceTest, ScoreErrors) {
  const Session s = SignUp("Zoki");
  EXPECT_EQ(service_->PostScore(s.token, 3, 10).error().code, ErrorCode::NoSuchBoard);
  EXPECT_EQ(service_->PostScore(s.token, 0, 100001).error().code, ErrorCode::InvalidScore);
  EXPECT_EQ(service_->PostScore("", 0, 10).error().code, ErrorCode::InvalidToken);
  EXPECT_EQ(service_->Scores(0, 0, 0).error().code, ErrorCode::InvalidQuery);
  EXPECT_EQ(service_->ScoresAroundMe(s.token, 0, 51).error().code, ErrorCode::InvalidQuery);
}

INSTANTIATE_TEST_SUITE_P(Db, ServiceTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// A server's SQLite file is its alone: its sessions are kept in memory on that ground, so a
// second server on the file is refused; the records command still reads beside it.
TEST(ServiceStorage, OneServerASqliteFile) {
  TestDatabase db("sqlite");
  const std::string path = db.url().substr(7);
  {
    SqliteDatabase first(path, 1, SqliteDatabase::Use::Sole);
    first.Migrate();
    try {
      SqliteDatabase second(path, 1, SqliteDatabase::Use::Sole);
      ADD_FAILURE() << "a second server opened the file";
    } catch (const DatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find("in use by another zoki-server"), std::string::npos) << e.what();
    }
    SqliteDatabase reader(path, 1);
    EXPECT_TRUE(reader.LatestRecords("Any", 10).empty());
  }
  SqliteDatabase again(path, 1, SqliteDatabase::Use::Sole);
  EXPECT_TRUE(again.Ping());
}

// What the database keeps of secrets: no token, device id or password appears in it.
TEST(ServiceStorage, KeepsNoSecretInTheClear) {
  TestDatabase db("sqlite");
  ServiceOptions o;
  o.settings.hashOpsLimit = 1;
  o.settings.hashMemLimit = 8192;
  std::string token;
  std::string deviceToken;
  const std::string device = "device-0123456789-0123456789-0123456789";
  {
    Service service(OpenDatabase(db.url(), 1), o);
    token = service.SignUp("Zoki", kPassword, Client{"a"})->token;
    deviceToken = service.LogInDevice(device, Client{"a"})->token;
  }
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.url().substr(7).c_str(), &handle), SQLITE_OK);
  std::string all;
  for (const char* sql : {"SELECT * FROM users", "SELECT * FROM sessions", "SELECT * FROM devices"}) {
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(handle, sql, -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (const unsigned char* t = sqlite3_column_text(st, i)) all += std::string(reinterpret_cast<const char*>(t)) + "|";
      }
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(handle);
  EXPECT_NE(all.find("Zoki"), std::string::npos);
  for (const std::string& secret : {token, deviceToken, device, kPassword}) {
    EXPECT_EQ(all.find(secret), std::string::npos) << "found in the database: " << secret;
  }
}

}  // namespace
}  // namespace zoki::server
