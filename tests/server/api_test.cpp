// The real zoki-server over HTTP, on each database: the API's answers and errors, bad input,
// and what the network side must stand (huge, slow and idle requests, too many connections,
// a stop in the middle of a request).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>

#include "support.hpp"

namespace zoki::server {
namespace {

using nlohmann::json;
using test::Bearer;
using test::RawClient;
using test::Reply;
using test::Request;
using test::ServerProcess;
using test::TestDatabase;

// Runs the server as a process of its own on a test database and checks what it answers over HTTP.
// ApiTest repeats its tests on SQLite and PostgreSQL: Start launches a server with extra settings,
// Call sends one request, and SignUp and Device fetch tokens for the calls that need them.
// HttpLimitsTest writes raw bytes to a socket instead, so it can send broken, partial and slow
// requests. The database outlives a server within a test, so accounts and used-up limits carry
// over when Start is called again.
const std::string kPassword = "drums at dawn";

std::string Credentials(const std::string& name, const std::string& password = kPassword) {
  return json{{"username", name}, {"password", password}}.dump();
}

// A body that is not an object, or has no error member, gives an empty string, so a comparison
// with an expected code fails and does not throw.
std::string ErrorCode(const Reply& r) {
  const json j = r.Json();
  return j.is_object() && j.contains("error") ? j["error"].value("code", "") : "";
}

class ApiTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>(GetParam());
    ZOKI_NEED_DB(*db_);
  }
  // The new process is made before the old one is let go, so a test that starts a second server
  // stops the first one itself. extraConfig is added after the base settings, and its lines need
  // their own line ends.
  ServerProcess& Start(const std::string& extraConfig = "", std::vector<std::string> args = {}) {
    server_ = std::make_unique<ServerProcess>(db_->url(), test::FastConfig() + extraConfig, std::move(args));
    EXPECT_TRUE(server_->started()) << server_->Output();
    return *server_;
  }
  int port() const { return server_->port(); }
  Reply Call(const std::string& method, const std::string& target, const std::string& body = "",
             const test::Headers& headers = {}) {
    return Request(port(), method, target, body, headers);
  }
  std::string SignUp(const std::string& name) {
    const Reply r = Call("POST", "/v1/users", Credentials(name));
    EXPECT_EQ(r.status, 201) << r.body;
    return r.Json().value("token", "");
  }
  // The id is one letter repeated 32 times, so different letters stand for different players.
  std::string Device(char fill) {
    const Reply r = Call("POST", "/v1/sessions/device", json{{"device_id", std::string(32, fill)}}.dump());
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json().value("token", "");
  }

  // Members are destroyed in reverse order, so the server goes before the database it uses. Keep
  // db_ declared first.
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_P(ApiTest, AccountsFromSignUpToLogOut) {
  Start();
  const Reply created = Call("POST", "/v1/users", Credentials("Zoki"));
  ASSERT_EQ(created.status, 201) << created.body;
  const json c = created.Json();
  EXPECT_TRUE(c["user"]["id"].is_string());
  EXPECT_EQ(c["user"]["username"], "Zoki");
  EXPECT_EQ(created.headers.at("content-type"), "application/json");
  EXPECT_EQ(created.headers.at("cache-control"), "no-store");

  // The name is typed in full-width small letters, yet it finds the account made as "Zoki", and
  // the answer keeps the spelling from the sign-up.
  const Reply login = Call("POST", "/v1/sessions", Credentials("ｚｏｋｉ"));
  ASSERT_EQ(login.status, 200) << login.body;
  const std::string token = login.Json()["token"];
  EXPECT_EQ(login.Json()["user"], c["user"]);
  const Reply me = Call("GET", "/v1/users/me", "", Bearer(token));
  EXPECT_EQ(me.status, 200);
  EXPECT_EQ(me.Json()["user"], c["user"]);
  // Only the header carries a token: one in the address counts for nothing.
  EXPECT_EQ(Call("GET", "/v1/users/me?token=" + token).status, 401);
  EXPECT_EQ(Call("GET", "/v1/users/me?access_token=" + token).status, 401);
  EXPECT_EQ(Call("GET", "/v1/users/me", "", {{"Authorization", "Basic " + token}}).status, 401);

  const Reply out = Call("DELETE", "/v1/sessions/current", "", Bearer(token));
  EXPECT_EQ(out.status, 204);
  EXPECT_TRUE(out.body.empty());
  EXPECT_EQ(ErrorCode(Call("GET", "/v1/users/me", "", Bearer(token))), "invalid_token");
  // Logging out twice is refused: the first call ended the token, so the second no longer has a
  // valid one.
  EXPECT_EQ(ErrorCode(Call("DELETE", "/v1/sessions/current", "", Bearer(token))), "invalid_token");
  EXPECT_EQ(Call("GET", "/v1/users/me", "", Bearer(c["token"])).status, 200);  // the sign-up's token lives on
}

TEST_P(ApiTest, BadRequestsAnswerWithTheirCodes) {
  Start();
  // The account must exist before the table runs, or the taken names and the wrong password would
  // have nothing to meet.
  SignUp("Zoki");
  const std::string token = Device('a');
  struct Case {
    const char* method;
    std::string target;
    std::string body;
    bool auth;
    int status;
    const char* code;
  };
  const std::string longName = std::string(25, 'z');
  // Some bodies are sized to pass one check and fail the next. The 7000 nested brackets make 14000
  // bytes, under the 16 KiB body limit, and the nested record makes 3806, under the 4 KiB record
  // limit; so both reach the JSON check and must be refused for their depth, not their size. 1e400
  // is beyond the range of a double. Full-width "ＺＯＫＩ" counts as the name already taken.
  const Case cases[] = {
      {"POST", "/v1/users", Credentials("zoki"), false, 409, "username_taken"},
      {"POST", "/v1/users", Credentials("ＺＯＫＩ"), false, 409, "username_taken"},
      {"POST", "/v1/users", Credentials("zo"), false, 400, "invalid_username"},
      {"POST", "/v1/users", Credentials(longName), false, 400, "invalid_username"},
      {"POST", "/v1/users", Credentials("<b>zoki</b>"), false, 400, "invalid_username"},
      {"POST", "/v1/users", R"({"password":"drums at dawn"})", false, 400, "invalid_username"},
      {"POST", "/v1/users", Credentials("newname", "short"), false, 400, "invalid_password"},
      {"POST", "/v1/users", Credentials("newname", "Password1"), false, 400, "invalid_password"},
      {"POST", "/v1/users", Credentials("newname", std::string(129, 'p')), false, 400, "invalid_password"},
      {"POST", "/v1/users", R"({"username":"newname","password":12345678})", false, 400, "invalid_password"},
      {"POST", "/v1/users", "{\"username\":\"new\xff\",\"password\":\"drums at dawn\"}", false, 400, "invalid_json"},
      {"POST", "/v1/users", "not json", false, 400, "invalid_json"},
      {"POST", "/v1/users", "", false, 400, "invalid_json"},
      {"POST", "/v1/users", std::string(7000, '[') + std::string(7000, ']'), false, 400, "invalid_json"},
      {"POST", "/v1/sessions", Credentials("Zoki", "wrong password"), false, 401, "invalid_credentials"},
      {"POST", "/v1/sessions", Credentials("Nobody"), false, 401, "invalid_credentials"},
      {"POST", "/v1/sessions", R"({"username":"Zoki"})", false, 400, "invalid_json"},
      {"POST", "/v1/sessions", "[]", false, 400, "invalid_json"},
      {"POST", "/v1/sessions/device", R"({"device_id":"short"})", false, 400, "invalid_device_id"},
      {"POST", "/v1/sessions/device", "{", false, 400, "invalid_device_id"},
      {"GET", "/v1/users/me", "", false, 401, "invalid_token"},
      {"POST", "/v1/classes/9bad/records", R"({"a":1})", false, 400, "invalid_class"},
      {"POST", "/v1/classes/Test%2Fx/records", R"({"a":1})", false, 400, "invalid_class"},
      {"POST", "/v1/classes/Test%zz/records", R"({"a":1})", false, 400, "invalid_class"},
      {"POST", "/v1/classes/TestClass/records", R"({"a":{"b":1}})", false, 400, "invalid_record"},
      {"POST", "/v1/classes/TestClass/records", "[1]", false, 400, "invalid_record"},
      {"POST", "/v1/classes/TestClass/records", "{", false, 400, "invalid_record"},
      {"POST", "/v1/classes/TestClass/records", "{\"a\":" + std::string(1900, '[') + std::string(1900, ']') + "}", false,
       400, "invalid_record"},
      {"POST", "/v1/boards/1/scores", R"({"score":1.5})", true, 400, "invalid_score"},
      {"POST", "/v1/boards/1/scores", R"({"score":"150"})", true, 400, "invalid_score"},
      {"POST", "/v1/boards/1/scores", R"({"score":1e400})", true, 400, "invalid_score"},
      {"POST", "/v1/boards/1/scores", R"({"score":100001})", true, 400, "invalid_score"},
      {"POST", "/v1/boards/1/scores", "{", true, 400, "invalid_score"},
      {"POST", "/v1/boards/1/scores", R"({"score":150})", false, 401, "invalid_token"},
      {"POST", "/v1/boards/3/scores", R"({"score":150})", true, 404, "no_such_board"},
      {"GET", "/v1/boards/3/scores", "", false, 404, "no_such_board"},
      {"GET", "/v1/boards/-1/scores", "", false, 404, "no_such_board"},
      {"GET", "/v1/boards/01/scores", "", false, 404, "no_such_board"},
      {"GET", "/v1/boards/1/scores?limit=0", "", false, 400, "invalid_query"},
      {"GET", "/v1/boards/1/scores?limit=101", "", false, 400, "invalid_query"},
      {"GET", "/v1/boards/1/scores?limit=ten", "", false, 400, "invalid_query"},
      {"GET", "/v1/boards/1/scores?offset=-1", "", false, 400, "invalid_query"},
      {"GET", "/v1/boards/1/scores?limit=5&limit=6", "", false, 400, "invalid_query"},
      {"GET", "/v1/boards/1/scores/me?around=51", "", true, 400, "invalid_query"},
      {"GET", "/v1/boards/1/scores/me?around=x", "", true, 400, "invalid_query"},
      {"GET", "/v1/boards/1/scores/me", "", false, 401, "invalid_token"},
      {"GET", "/v1/boards/7/scores/me", "", true, 404, "no_such_board"},
      {"GET", "/v1/nothing", "", false, 404, "not_found"},
      {"PUT", "/v1/users", "{}", false, 405, "method_not_allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target + " " + c.body.substr(0, 60));
    const Reply r = Call(c.method, c.target, c.body, c.auth ? Bearer(token) : test::Headers{});
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_EQ(ErrorCode(r), c.code) << r.body;
    // Besides its code, an error must carry a message with some text in it.
    const json j = r.Json();
    EXPECT_TRUE(j["error"]["message"].is_string() && !j["error"]["message"].get<std::string>().empty());
  }
}

TEST_P(ApiTest, BoardsRankAndPage) {
  // With this setting the server takes bare scores, as the posts below send them, with no replay
  // attached.
  Start("replay.required = false\n");
  const std::string a = Device('a'), b = Device('b'), c = Device('c'), d = Device('d');
  // score is a double, so 300 goes out as 300.0. A whole value written with a fraction part is
  // accepted, while the table of bad requests has 1.5 refused.
  auto post = [&](const std::string& token, double score) {
    return Call("POST", "/v1/boards/2/scores", json{{"score", score}}.dump(), Bearer(token));
  };
  EXPECT_EQ(post(a, 300).Json(), (json{{"best", 300}, {"rank", 1}, {"improved", true}}));
  post(b, 200.0);
  post(c, 200);
  // Equal scores share a rank and use up the places after it: 300 is first, the two 200s are both
  // second, and 100 is fourth, not third.
  EXPECT_EQ(post(d, 100).Json()["rank"], 4);
  // A lower score leaves the best one standing: the answer repeats 200 with its rank and says
  // nothing improved.
  EXPECT_EQ(post(b, 150).Json(), (json{{"best", 200}, {"rank", 2}, {"improved", false}}));

  const Reply page = Call("GET", "/v1/boards/2/scores");
  ASSERT_EQ(page.status, 200) << page.body;
  const json p = page.Json();
  EXPECT_EQ(p["board"], 2);
  EXPECT_EQ(p["total"], 4);
  ASSERT_EQ(p["entries"].size(), 4u);
  const int ranks[] = {1, 2, 2, 4};
  const int scores[] = {300, 200, 200, 100};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(p["entries"][i]["rank"], ranks[i]);
    EXPECT_EQ(p["entries"][i]["score"], scores[i]);
    const std::string at = p["entries"][i]["at"];
    EXPECT_EQ(at.size(), 24u) << at;  // 2026-12-23T21:54:17.123Z
    EXPECT_EQ(at.back(), 'Z');
  }
  // Equal scores: the earlier one first.
  const std::string bName = Call("GET", "/v1/users/me", "", Bearer(b)).Json()["user"]["username"];
  // b reached 200 before c did, and its later post of 150 must not move it behind c.
  EXPECT_EQ(p["entries"][1]["username"], bName);

  // The offset skips entries, not ranks: past the first two come the second 200, still ranked 2,
  // and the 100, ranked 4.
  const json second = Call("GET", "/v1/boards/2/scores?limit=2&offset=2").Json();
  ASSERT_EQ(second["entries"].size(), 2u);
  EXPECT_EQ(second["entries"][0]["rank"], 2);
  EXPECT_EQ(second["entries"][1]["rank"], 4);
  // An offset past the last entry gives an empty page, not an error.
  EXPECT_EQ(Call("GET", "/v1/boards/2/scores?offset=9").Json()["entries"], json::array());
  EXPECT_EQ(Call("GET", "/v1/boards/0/scores").Json()["total"], 0);

  // The board's order is a, b, c, d, so one neighbour on either side of c gives b, c and d.
  const json around = Call("GET", "/v1/boards/2/scores/me?around=1", "", Bearer(c)).Json();
  EXPECT_EQ(around["me"]["rank"], 2);
  EXPECT_EQ(around["me"]["score"], 200);
  ASSERT_EQ(around["entries"].size(), 3u);
  EXPECT_EQ(around["entries"][0]["username"], bName);
  EXPECT_EQ(around["entries"][2]["score"], 100);
  EXPECT_EQ(Call("GET", "/v1/boards/2/scores/me", "", Bearer(a)).Json()["entries"].size(), 4u);
  // A player without a score on the board gets null for "me" and no entries.
  const json nobody = Call("GET", "/v1/boards/1/scores/me", "", Bearer(a)).Json();
  EXPECT_TRUE(nobody["me"].is_null());
  EXPECT_EQ(nobody["entries"], json::array());
}

TEST_P(ApiTest, NamesAndRecordsAreStoredVerbatim) {
  // The limit of three is counted out exactly below: the first record, the owned one and an empty
  // one are stored, and the next is turned away with 429.
  Start("limit.records_per_address = 3\n");
  // SQL and HTML reach names only as far as the characters names allow, and records as they are.
  ASSERT_EQ(Call("POST", "/v1/users", Credentials("robert'); --")).status, 400);  // "'" is no name character
  const std::string sqlName = "--.DROP_TABLE_users";
  const std::string sqlToken = SignUp(sqlName);
  EXPECT_EQ(Call("GET", "/v1/users/me", "", Bearer(sqlToken)).Json()["user"]["username"], sqlName);
  const std::string sneaky = "x'); DROP TABLE users; --";
  const json fields = {{"message", "<script>alert(1)</script>"}, {"sql", sneaky}, {"n", 2.5}, {"ok", false}};
  const Reply posted = Call("POST", "/v1/classes/TestClass/records", fields.dump());
  ASSERT_EQ(posted.status, 201) << posted.body;
  EXPECT_TRUE(posted.Json()["id"].is_string());
  EXPECT_EQ(posted.Json()["created_at"].get<std::string>().back(), 'Z');
  const std::string token = SignUp("Ünïcödé_Nàme");
  const Reply owned = Call("POST", "/v1/classes/TestClass/records", R"({"message":"mine"})", Bearer(token));
  ASSERT_EQ(owned.status, 201);
  // A token that is not valid is refused and not treated as no token at all. The refused post also
  // uses up none of the allowance, since the one after it still gets 201.
  EXPECT_EQ(Call("POST", "/v1/classes/TestClass/records", "{}", Bearer(std::string(43, 'x'))).status, 401);
  EXPECT_EQ(Call("POST", "/v1/classes/TestClass/records", "{}").status, 201);
  const Reply limited = Call("POST", "/v1/classes/TestClass/records", "{}");
  EXPECT_EQ(limited.status, 429);
  EXPECT_GE(std::stoi(limited.headers.at("retry-after")), 1);
  EXPECT_EQ(Call("GET", "/v1/users/me", "", Bearer(token)).Json()["user"]["username"], "Ünïcödé_Nàme");

  // The operator's view.
  std::string out;
  {
    // Reads the same database through the program's own command while the server is still running.
    // The quotes keep the shell from splitting or expanding the database address.
    const std::string command = std::string(ZOKI_SERVER_BIN) + " records TestClass --limit 10 --db '" + db_->url() + "'";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_TRUE(p);
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), p)) out += buffer.data();
    EXPECT_EQ(pclose(p), 0);
  }
  std::vector<json> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    lines.push_back(json::parse(out.substr(start, end - start)));
    start = end + 1;
  }
  // Only the three posts answered with 201 are listed, newest first: the empty record, the owned
  // one, then the one with the SQL text. The limit of 10 leaves room to notice a fourth.
  ASSERT_EQ(lines.size(), 3u) << out;
  EXPECT_EQ(lines[2]["fields"], fields);  // oldest last
  EXPECT_TRUE(lines[2]["owner"].is_null());
  EXPECT_EQ(lines[1]["owner"], Call("GET", "/v1/users/me", "", Bearer(token)).Json()["user"]["id"]);
  EXPECT_EQ(lines[0]["class"], "TestClass");
  for (const char* key : {"id", "class", "owner", "created_at", "fields"}) EXPECT_TRUE(lines[0].contains(key)) << key;
}

TEST_P(ApiTest, LimitsOnLogIns) {
  // The sign-up and the log-ins share the address limit of four: one sign-up, two wrong passwords
  // and the locked attempt use it up, so the next sign-up is the fifth.
  ServerProcess& server = Start("limit.auth_per_address = 4\nlimit.login_failures = 2\n");
  SignUp("Zoki");
  EXPECT_EQ(Call("POST", "/v1/sessions", Credentials("Zoki", "wrong one!")).status, 401);
  EXPECT_EQ(Call("POST", "/v1/sessions", Credentials("Zoki", "wrong two!")).status, 401);
  const Reply locked = Call("POST", "/v1/sessions", Credentials("Zoki"));  // the right password, too late
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(ErrorCode(locked), "rate_limited");
  // The wait tells the two limits apart. The lock on the account runs for up to 600 seconds, while
  // the address limit below asks for 60 at most.
  const int wait = std::stoi(locked.headers.at("retry-after"));
  EXPECT_GT(wait, 500);
  EXPECT_LE(wait, 600);
  const Reply address = Call("POST", "/v1/users", Credentials("Other"));  // the fifth from this address
  EXPECT_EQ(address.status, 429);
  EXPECT_LE(std::stoi(address.headers.at("retry-after")), 60);
  // Behind a proxy the client address comes from X-Forwarded-For, but only when trusted.
  EXPECT_EQ(Call("POST", "/v1/users", Credentials("Other"), {{"X-Forwarded-For", "203.0.113.9"}}).status, 429);
  server.Stop(SIGTERM);
  // The same database with the proxy now trusted: the forwarded address has no attempts against it
  // and gets 201, where the same sign-up was refused before.
  Start("limit.auth_per_address = 4\n", {"--trust-proxy"});
  EXPECT_EQ(Call("POST", "/v1/users", Credentials("Other"), {{"X-Forwarded-For", "198.51.100.1, 203.0.113.9"}}).status, 201);
  // The limits live in the database: a restart forgets nothing.
  EXPECT_EQ(Call("POST", "/v1/users", Credentials("Third")).status, 429);
}

TEST_P(ApiTest, HealthAndLogsWithoutSecrets) {
  ServerProcess& server = Start("log.requests = true\n");
  const Reply health = Call("GET", "/healthz");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.Json(), (json{{"ok", true}, {"db", GetParam()}}));
  const std::string secretPassword = "secret-password-77";
  const std::string device = "device-id-that-must-not-be-logged-0123456789";
  const Reply up = Call("POST", "/v1/users", Credentials("Zoki", secretPassword));
  const std::string token = up.Json()["token"];
  const std::string deviceToken =
      Call("POST", "/v1/sessions/device", json{{"device_id", device}}.dump()).Json()["token"];
  Call("POST", "/v1/sessions", Credentials("Zoki", secretPassword));
  Call("POST", "/v1/sessions", Credentials("Zoki", "a wrong password"));
  // A token put in the address must stay out of the log as well, even though the request line is
  // logged.
  Call("GET", "/v1/users/me?token=" + token, "", Bearer(deviceToken));
  // The output is read after the stop, so the log of the whole run is searched.
  EXPECT_EQ(server.Stop(SIGTERM), 0);
  const std::string log = server.Output();
  // This line must be present, or a server that logged nothing would pass the search for secrets
  // below.
  EXPECT_NE(log.find("POST /v1/users 201"), std::string::npos) << log;
  for (const std::string& secret : {secretPassword, std::string("a wrong password"), device, token, deviceToken}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << "logged: " << secret << "\n" << log;
  }
  if (GetParam() == "postgresql") {
    // The database goes away under a running server: health says so, and the server recovers.
    Start();
    const std::string& name = db_->name();
    // New connections are forbidden before the open ones are ended. The other way round, the
    // server could connect again in between.
    db_->Admin("ALTER DATABASE " + name + " WITH ALLOW_CONNECTIONS false");
    db_->Admin("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name + "'");
    const Reply down = Call("GET", "/healthz");
    EXPECT_EQ(down.status, 503) << down.body;
    EXPECT_EQ(ErrorCode(down), "unavailable");
    EXPECT_EQ(Call("GET", "/v1/boards/0/scores").status, 200);  // ranks are in memory; a page of none needs no database
    // A device log-in does need the database, so it fails with 503 as long as connections are
    // refused.
    EXPECT_EQ(Call("POST", "/v1/sessions/device", json{{"device_id", device}}.dump()).status, 503);
    db_->Admin("ALTER DATABASE " + name + " WITH ALLOW_CONNECTIONS true");
    // There is no restart in between: the same process must connect again by itself.
    EXPECT_EQ(Call("GET", "/healthz").status, 200);
    EXPECT_EQ(Call("POST", "/v1/sessions/device", json{{"device_id", device}}.dump()).status, 200);
  }
}

// The last argument names the runs after their database, so a failure shows as sqlite or
// postgresql and not as a number.
INSTANTIATE_TEST_SUITE_P(Db, ApiTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// The network side does not depend on the database: these run on SQLite.
class HttpLimitsTest : public ::testing::Test {
 protected:
  ServerProcess& Start(const std::string& extra) {
    server_ = std::make_unique<ServerProcess>(db_.url(), test::FastConfig() + extra);
    EXPECT_TRUE(server_->started()) << server_->Output();
    return *server_;
  }
  TestDatabase db_{"sqlite"};
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(HttpLimitsTest, HugeAndBrokenRequests) {
  ServerProcess& server = Start("");
  struct Case {
    std::string request;
    int status;
  };
  // One byte over the 16 KiB body limit. The chunked case sends the same amount, as 4001 in
  // hexadecimal is 16385.
  const std::string big(16 * 1024 + 1, 'x');
  // One byte over 4 KiB, far below the general limit: this shows that records have a lower limit
  // of their own.
  const std::string record(4 * 1024 + 1, ' ');
  // The second case announces a huge body and sends none of it, so the refusal must come from the
  // header alone, without waiting for data.
  const Case cases[] = {
      {"POST /v1/users HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big, 413},
      {"POST /v1/users HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\n", 413},
      {"POST /v1/classes/TestClass/records HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(record.size()) +
           "\r\n\r\n" + record, 413},
      {"POST /v1/users HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n4001\r\n" + big.substr(0, 0x4001) +
           "\r\n0\r\n\r\n", 413},
      {"GET /healthz HTTP/1.1\r\nHost: x\r\nX-Padding: " + std::string(9000, 'p') + "\r\n\r\n", 431},
      {"GARBAGE\r\n\r\n", 400},
      {"GET /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.substr(0, 60));
    // Each case gets a connection of its own, since the server closes it after such an error. Left
    // open, the unread rest of a refused body could be taken for the next request.
    RawClient client(server.port());
    client.Send(c.request);
    const Reply r = client.ReadReply(30);
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_TRUE(client.ClosedWithin(30));
  }
  // A body just within the limit is read, and keep-alive serves a second request.
  RawClient client(server.port());
  // With names and quotes this comes to 16142 bytes, 242 below the limit. The unknown "pad" member
  // is there for its size and does not stop the sign-up.
  const std::string fits = json{{"username", "Zoki"}, {"password", std::string(100, 'p')}, {"pad", std::string(16000, 'x')}}.dump();
  ASSERT_LE(fits.size(), 16u * 1024);
  // Expect asks the server for leave before the body is sent, so 100 must come first and the final
  // status only after the body.
  client.Send("POST /v1/users HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: " +
              std::to_string(fits.size()) + "\r\n\r\n");
  EXPECT_EQ(client.ReadReply(30).status, 100);
  client.Send(fits);
  EXPECT_EQ(client.ReadReply(30).status, 201);
  client.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(client.ReadReply(30).status, 200);
}

TEST_F(HttpLimitsTest, SlowAndIdleConnectionsAreCut) {
  ServerProcess& server = Start("http.request_timeout = 1\nhttp.idle_timeout = 1\n");
  {
    // A byte at a time: the whole request does not arrive within the request time.
    RawClient slow(server.port());
    const std::string request = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
    std::size_t sent = 0;
    // Thirteen bytes at 150 ms each take nearly two seconds, past the request time of one. The
    // gaps are far shorter than the idle time, so it is the request time that cuts the connection.
    // Send may also fail first, when the server has already closed.
    while (sent < request.size() && slow.Send(request.substr(sent, 1))) {
      ++sent;
      usleep(150000);
      if (sent > 12) break;
    }
    const std::string answer = slow.ReadUntilClosed(30);
    EXPECT_EQ(test::ParseReply(answer).status, 408) << answer;
  }
  {
    // Connected, nothing sent: closed after the idle time, without an answer.
    RawClient idle(server.port());
    // The 30 seconds are only the longest wait; the server's own limit here is one second.
    EXPECT_TRUE(idle.ClosedWithin(30));
  }
  {
    // Idle after a keep-alive request: closed too.
    RawClient kept(server.port());
    kept.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(kept.ReadReply(30).status, 200);
    EXPECT_TRUE(kept.ClosedWithin(30));
  }
}

TEST_F(HttpLimitsTest, ConnectionsOverTheLimitAreRefusedAtOnce) {
  ServerProcess& server = Start("http.max_connections = 2\n");
  RawClient first(server.port());
  RawClient second(server.port());
  // An answered request proves that the server has taken the connection and counts it. A mere
  // connect might still be waiting in the system's queue when the third client arrives.
  for (RawClient* c : {&first, &second}) {
    c->Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(c->ReadReply(30).status, 200);  // both accepted and held open
  }
  // The third client sends nothing: the refusal comes on connecting, as a proper reply with an
  // error code.
  RawClient third(server.port());
  const std::string answer = third.ReadUntilClosed(30);
  const Reply r = test::ParseReply(answer);
  EXPECT_EQ(r.status, 503) << answer;
  EXPECT_EQ(ErrorCode(r), "unavailable");
}

TEST_F(HttpLimitsTest, StopFinishesTheRequestUnderWay) {
  ServerProcess& server = Start("");
  RawClient client(server.port());
  const std::string body = Credentials("Zoki");
  // Half a request arrives, then the signal: the server keeps that request and answers it.
  client.Send("POST /v1/users HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
              body.substr(0, 10));
  usleep(300000);
  RawClient idle(server.port());
  usleep(300000);
  // The stop must arrive while the request is under way; the rest of it follows.
  std::thread stop([&] { EXPECT_EQ(server.Stop(SIGTERM), 0); });
  usleep(300000);
  EXPECT_TRUE(idle.ClosedWithin(30));  // an idle connection is closed at once
  client.Send(body.substr(10));
  Reply r = client.ReadReply(30);
  EXPECT_EQ(r.status, 201) << r.body;
  // The answer tells the client that the connection will not be kept, since the server is
  // stopping.
  EXPECT_EQ(r.headers["connection"], "close");
  // The thread uses the server by reference and must be joined before the test ends; destroying a
  // thread that is still joinable would end the whole program.
  stop.join();
}

}  // namespace
}  // namespace zoki::server
