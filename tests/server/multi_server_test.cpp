// Two servers on one PostgreSQL database, as behind a load balancer: a session, a limit and a
// rank made through one are seen through the other.
#include <chrono>
#include <thread>

#include "support.hpp"

namespace zoki::server {
namespace {

using nlohmann::json;
using test::Bearer;
using test::Reply;
using test::Request;
using test::ServerProcess;
using test::TestDatabase;

std::string Credentials(const std::string& name, const std::string& password) {
  return json{{"username", name}, {"password", password}}.dump();
}

// Another server hears of a commit through the database a moment later: ask until it has, for
// at most half a minute.
template <class Check>
bool Eventually(Check check) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(TwoServers, ShareSessionsLimitsAndRanks) {
  TestDatabase db("postgresql");
  ZOKI_NEED_DB(db);
  // Any scores: the proof of a score by its replay is tested with the replays.
  const std::string config = test::FastConfig() + "limit.login_failures = 4\nreplay.required = false\n";
  ServerProcess a(db.url(), config);
  ServerProcess b(db.url(), config);
  ASSERT_TRUE(a.started()) << a.Output();
  ASSERT_TRUE(b.started()) << b.Output();

  // Sessions: signed up on A, known to B; logged out on B, gone on A.
  const Reply up = Request(a.port(), "POST", "/v1/users", Credentials("Zoki", "drums at dawn"));
  ASSERT_EQ(up.status, 201) << up.body;
  const std::string token = up.Json()["token"];
  EXPECT_EQ(Request(b.port(), "GET", "/v1/users/me", "", Bearer(token)).status, 200);
  EXPECT_EQ(Request(b.port(), "POST", "/v1/users", Credentials("zoki", "drums at dawn")).status, 409);
  const std::string other = Request(b.port(), "POST", "/v1/sessions", Credentials("Zoki", "drums at dawn")).Json()["token"];
  EXPECT_EQ(Request(b.port(), "DELETE", "/v1/sessions/current", "", Bearer(other)).status, 204);
  EXPECT_EQ(Request(a.port(), "GET", "/v1/users/me", "", Bearer(other)).status, 401);

  // Limits: failures on both servers add up.
  for (int i = 0; i < 4; ++i) {
    const int port = i % 2 ? b.port() : a.port();
    EXPECT_EQ(Request(port, "POST", "/v1/sessions", Credentials("Zoki", "wrong password")).status, 401);
  }
  EXPECT_EQ(Request(a.port(), "POST", "/v1/sessions", Credentials("Zoki", "drums at dawn")).status, 429);
  EXPECT_EQ(Request(b.port(), "POST", "/v1/sessions", Credentials("Zoki", "drums at dawn")).status, 429);

  // Ranks: scores posted on one server reach the other's index.
  auto device = [&](int port, char fill) {
    return Request(port, "POST", "/v1/sessions/device", json{{"device_id", std::string(32, fill)}}.dump()).Json()["token"].get<std::string>();
  };
  const std::string p1 = device(a.port(), '1');
  const std::string p2 = device(b.port(), '2');
  EXPECT_EQ(Request(a.port(), "POST", "/v1/boards/0/scores", R"({"score":500})", Bearer(p1)).Json()["rank"], 1);
  EXPECT_TRUE(Eventually([&] { return Request(b.port(), "GET", "/v1/boards/0/scores").Json()["total"] == 1; }));
  // B ranks its own player under A's.
  EXPECT_EQ(Request(b.port(), "POST", "/v1/boards/0/scores", R"({"score":400})", Bearer(p2)).Json()["rank"], 2);
  EXPECT_TRUE(Eventually([&] {
    const json me = Request(a.port(), "GET", "/v1/boards/0/scores/me?around=1", "", Bearer(p2)).Json();
    return me["me"].is_object() && me["me"]["rank"] == 2 && me["entries"].size() == 2;
  }));
  // An improvement on A moves the player past on B.
  Request(a.port(), "POST", "/v1/boards/0/scores", R"({"score":450})", Bearer(p2));
  EXPECT_TRUE(Eventually([&] {
    return Request(b.port(), "GET", "/v1/boards/0/scores/me", "", Bearer(p2)).Json()["me"]["score"] == 450;
  }));
  const json top = Request(b.port(), "GET", "/v1/boards/0/scores").Json();
  EXPECT_EQ(top["entries"][0]["score"], 500);
  EXPECT_EQ(top["entries"][1]["score"], 450);
  EXPECT_EQ(top["entries"][1]["rank"], 2);

  // The listening connections are cut: the servers listen again and still follow each other.
  db.Admin("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + db.name() +
           "' AND query = 'LISTEN zoki_scores'");
  Request(a.port(), "POST", "/v1/boards/0/scores", R"({"score":600})", Bearer(p2));
  EXPECT_TRUE(Eventually([&] {
    return Request(b.port(), "GET", "/v1/boards/0/scores/me", "", Bearer(p2)).Json()["me"]["rank"] == 1;
  }));

  EXPECT_EQ(a.Stop(SIGTERM), 0);
  EXPECT_EQ(b.Stop(SIGTERM), 0);
}

}  // namespace
}  // namespace zoki::server
