// The backend SDK against both backends the game plays against (the embedded default and a real
// zoki-server over HTTP): accounts, the session across restarts, the files' modes; then what the
// player sees when the server is down, hangs, answers garbage or stops mid-answer.
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/backend_sdk/backend.hpp"
#include "platform/backend_sdk/credential_files.hpp"
#include "platform/backend_sdk/http_transport.hpp"
#include "platform/curl/curl_http_client.hpp"
#include "platform/log.hpp"
#include "platform/storage/memory_storage.hpp"
#include "support/backend_bed.hpp"
#include "support/stub_http_server.hpp"

namespace zoki {
namespace {

using backend::Backend;
using backend::Error;
using testing::BackendBed;

// What a completion reported, once it has come.
struct Outcome {
  // Tells success from still waiting, as `error` is empty in both cases.
  bool done = false;
  std::optional<Error> error;
  // The callback holds a pointer to this object, so the Outcome must stay where it is until the
  // completion has run.
  Backend::Completion Callback() {
    return [this](const std::optional<Error>& e) {
      done = true;
      error = e;
    };
  }
};

// Turns an asynchronous call into a synchronous one: it hands over a callback, lets the bed run
// until the callback has fired and returns the reported error. An empty result means success,
// which is why the tests wrap successful calls in EXPECT_FALSE. If no completion comes, the result
// is empty too, but the check in here has already failed the test.
std::optional<Error> Complete(BackendBed& bed, const std::function<void(Backend::Completion)>& call) {
  Outcome o;
  call(o.Callback());
  bed.Until([&] { return o.done; });
  EXPECT_TRUE(o.done) << "no completion came";
  return o.error;
}

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  // A missing file gives 0, which never equals the expected 0600. The mask below drops the file
  // type bits that stat returns along with the permissions.
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777u;
}

// The parameter names the backend that BackendBed sets up. Each TEST_P on this class runs once per
// name in the list at the end of the group, so both backends must pass the very same expectations.
class BackendKinds : public ::testing::TestWithParam<const char*> {};

TEST_P(BackendKinds, SignUpLogInLogOutAndTheirErrors) {
  BackendBed bed(GetParam());
  ZOKI_NEED_BED(bed);
  auto b = bed.Make();
  b->Restore();
  // With no session file yet, Restore leaves nobody logged in and is not an error.
  EXPECT_EQ(b->CurrentUser(), nullptr);

  // A new account comes logged in; the session file is the owner's alone.
  EXPECT_FALSE(Complete(bed, [&](auto done) { b->SignUp({"ゾキ_1", "correct horse 42"}, done); }));
  ASSERT_NE(b->CurrentUser(), nullptr);
  EXPECT_EQ(b->CurrentUser()->username, "ゾキ_1");
  EXPECT_EQ(ModeOf(bed.SessionPath()), 0600u);

  // The backend's own codes and messages reach the caller, the same from either backend.
  struct Case {
    const char* what;
    std::string name;
    std::string password;
    bool signUp;
    const char* code;
  };
  // With both fields empty the name is what gets reported, so the password problem stays hidden
  // behind it. A wrong password and an unknown name share one code, so the answer does not give
  // away whether an account exists.
  const Case cases[] = {
      {"name taken, in another case", "ゾキ_1", "another long one", true, "username_taken"},
      {"password too short", "newcomer", "short", true, "invalid_password"},
      {"common password", "newcomer", "iloveyou", true, "invalid_password"},
      {"name too short", "ab", "long enough pass", true, "invalid_username"},
      {"empty name and password", "", "", true, "invalid_username"},
      {"wrong password", "ゾキ_1", "wrong horse 42", false, "invalid_credentials"},
      {"nobody of that name", "nobody_here", "whatever it is", false, "invalid_credentials"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Error> e = Complete(bed, [&](auto done) {
      if (c.signUp) b->SignUp({c.name, c.password}, done);
      else b->LogIn(c.name, c.password, done);
    });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, c.code);
    EXPECT_FALSE(e->message.empty());
    // The backend did answer, so the error must not count as unreachable, which is kept for
    // servers that are down or give nonsense.
    EXPECT_FALSE(e->unreachable());
    // A refused attempt changes nobody's session.
    ASSERT_NE(b->CurrentUser(), nullptr);
    EXPECT_EQ(b->CurrentUser()->username, "ゾキ_1");
  }

  EXPECT_FALSE(Complete(bed, [&](auto done) { b->LogOut(done); }));
  EXPECT_EQ(b->CurrentUser(), nullptr);
  // Logged out: a log-out has nothing to end and still completes without an error.
  EXPECT_FALSE(Complete(bed, [&](auto done) { b->LogOut(done); }));
  EXPECT_FALSE(Complete(bed, [&](auto done) { b->LogIn("ゾキ_1", "correct horse 42", done); }));
  ASSERT_NE(b->CurrentUser(), nullptr);
}

TEST_P(BackendKinds, TheSessionSurvivesARestartUntilTheBackendRefusesIt) {
  BackendBed bed(GetParam());
  ZOKI_NEED_BED(bed);
  {
    // Each Backend made from the same bed stands for one start of the game. The block destroys it,
    // so the next one knows only what the files and the backend have kept.
    auto b = bed.Make();
    b->Restore();
    ASSERT_FALSE(Complete(bed, [&](auto done) { b->SignUp({"keeper", "correct horse 42"}, done); }));
  }
  std::string kept;
  {
    auto b = bed.Make();
    b->Restore();
    ASSERT_NE(b->CurrentUser(), nullptr);  // at once, before the check has come back
    EXPECT_EQ(b->CurrentUser()->username, "keeper");
    bed.Settle();
    ASSERT_NE(b->CurrentUser(), nullptr);  // the backend still knows the token
    std::ifstream in(bed.SessionPath());
    // The text is saved before the log-out below ends the token, because it is put back afterwards
    // to get a file whose token the backend no longer accepts.
    kept.assign(std::istreambuf_iterator<char>(in), {});
    // The token ends on the backend, as an expired one does ...
    ASSERT_FALSE(Complete(bed, [&](auto done) { b->LogOut(done); }));
  }
  // ... while the file still holds it (as if the log-out had never been written).
  std::ofstream(bed.SessionPath()) << kept;
  auto b = bed.Make();
  b->Restore();
  // Restore trusts the file at first, so the user is there until the backend's refusal comes in
  // during Settle.
  ASSERT_NE(b->CurrentUser(), nullptr);
  bed.Settle();
  EXPECT_EQ(b->CurrentUser(), nullptr) << "an invalid_token answer clears the session";
  auto again = bed.Make();
  again->Restore();
  // Checked without Settle: nobody is logged in even before any answer could come, so the file
  // itself must have been cleared.
  EXPECT_EQ(again->CurrentUser(), nullptr) << "and its file";
}

TEST_P(BackendKinds, TheDevicePlaysUnderOneAnonymousPlayer) {
  BackendBed bed(GetParam());
  ZOKI_NEED_BED(bed);
  std::string first;
  // The first run has no stored device id and the second must find the one the first left behind.
  // Only the files and the bed's backend carry over, as each run makes a new Backend.
  for (int run = 0; run < 2; ++run) {
    auto b = bed.Make();
    b->Restore();
    std::optional<backend::Answer<backend::Session>> got;
    b->Player([&](backend::Answer<backend::Session> a) { got = std::move(a); });
    bed.Until([&] { return got.has_value(); });
    ASSERT_TRUE(got && got->ok()) << (got ? got->error.message : "no answer");
    // Finding the prefix at position 0 means the name starts with it. The rest of the name is left
    // open.
    EXPECT_EQ(got->value->user.username.rfind("player-", 0), 0u);
    EXPECT_EQ(b->CurrentUser(), nullptr) << "the device's player is nobody's log-in";
    if (run == 0) first = got->value->user.username;
    else EXPECT_EQ(got->value->user.username, first) << "the same player after a restart";
  }
  EXPECT_EQ(ModeOf(bed.DevicePath()), 0600u);
}

TEST_P(BackendKinds, NoPasswordTokenOrDeviceIdReachesTheLog) {
  BackendBed bed(GetParam());
  ZOKI_NEED_BED(bed);
  std::vector<std::string> lines;
  // The sink refers to the local `lines` and copies each message, because a string_view may not
  // outlive the call.
  SetLogSink([&](LogLevel, std::string_view m) { lines.emplace_back(m); });
  const std::string password = "secret-horse-7781";
  {
    auto b = bed.Make();
    b->Restore();
    Complete(bed, [&](auto done) { b->SignUp({"quiet_one", password}, done); });
    // The wrong password contains the right one, so the single search further down catches either
    // of them in a log line.
    Complete(bed, [&](auto done) { b->LogIn("quiet_one", "wrong-" + password, done); });
    b->SaveInBackground({"TestClass", {{"message", "hello"}}});
    b->SaveInBackground({"bad/class", {{"message", "hello"}}});
    bed.Settle();
  }
  // Restore has to meet a file that is not JSON, so that the path which reports damage is among
  // the lines searched.
  std::ofstream(bed.SessionPath()) << "{damaged";
  auto b = bed.Make();
  b->Restore();
  std::optional<backend::Answer<backend::Session>> player;
  b->Player([&](backend::Answer<backend::Session> a) { player = std::move(a); });
  bed.Until([&] { return player.has_value(); });
  bed.Settle();
  // Taken out before the first ASSERT that follows. A failed ASSERT returns at once and would
  // otherwise leave a sink that writes to a destroyed vector.
  SetLogSink({});
  ASSERT_TRUE(player && player->ok());
  std::ifstream device(bed.DevicePath());
  const std::string deviceText((std::istreambuf_iterator<char>(device)), {});
  // The file maps backends to device ids. This bed has talked to one backend only, so the first
  // entry is the id in use.
  const std::string deviceId = nlohmann::json::parse(deviceText)["devices"].begin()->get<std::string>();
  // The length is checked before the search because an empty id would be found in every line.
  ASSERT_EQ(deviceId.size(), 64u);
  bool sawDamaged = false;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    EXPECT_EQ(line.find(password), std::string::npos);
    EXPECT_EQ(line.find(player->value->token), std::string::npos);
    EXPECT_EQ(line.find(deviceId), std::string::npos);
    sawDamaged = sawDamaged || line.find("session.json is damaged") != std::string::npos;
  }
  // This also shows that the sink was receiving lines, without which the searches above would pass
  // on an empty list.
  EXPECT_TRUE(sawDamaged) << "a damaged session file is logged by its name";
}

// The strings reach BackendBed through GetParam. A name added here runs the whole group against
// another backend.
INSTANTIATE_TEST_SUITE_P(Backends, BackendKinds, ::testing::Values("embedded", "http"));

// ---- When the server misbehaves. ----

TEST(HttpBackend, AServerThatFailsGivesAShortSentenceAndChangesNothing) {
  using testing::StubHttpServer;
  using testing::StubReply;
  struct Case {
    const char* what;
    StubReply reply;
    const char* message;
  };
  // A connection that breaks and a complete answer that makes no sense get different sentences.
  // The last row promises 400 bytes and sends only a few, so it counts as a broken connection and
  // its half-written JSON is never judged.
  const Case cases[] = {
      {"hangs", StubReply::Hang(), "the server did not answer in time"},
      {"answers garbage", StubReply::Raw("\x01\x02 not http at all\r\n\r\n"), "the connection to the server failed"},
      {"answers a page that is not the API's", StubReply::Answer(502, "<html>Bad gateway</html>", "text/html"),
       backend::kUnreadableAnswer},
      {"closes at once", StubReply::Close(), "the connection to the server failed"},
      {"closes mid-answer", StubReply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 400\r\n\r\n{\"user\":{\"id\""),
       "the connection to the server failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StubHttpServer server([&](const std::string&) { return c.reply; });
    InlineTaskRunner tasks;
    http::CurlLimits limits;
    limits.totalTimeout = 1.0;  // a hang is cut short; the real limit is 15 s
    http::CurlHttpClient http(tasks, limits);
    Backend b(tasks, std::make_unique<backend::HttpTransport>(http, server.url()), std::make_unique<MemoryStorage>(),
              std::make_unique<MemoryStorage>());
    // The outer optional says whether the completion has come, the inner one whether it brought an
    // error. A single optional could not tell success from no answer yet.
    std::optional<std::optional<Error>> got;
    b.LogIn("someone", "some password", [&](const std::optional<Error>& e) { got = e; });
    // Completions run on this thread, and only inside RunReplies, so the loop has to keep pumping.
    // At 1 ms a turn it waits at least 30 s, far longer than the one-second limit set above.
    for (int i = 0; i < 30000 && !got; ++i) {
      tasks.RunReplies();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(got && *got);
    EXPECT_EQ((*got)->message, c.message);
    // Even the 502 page counts as unreachable, although a server did answer, because nothing in it
    // came from the API.
    EXPECT_TRUE((*got)->unreachable());
    EXPECT_EQ(b.CurrentUser(), nullptr);
  }
}

TEST(HttpBackend, NothingListeningIsCannotReachTheServer) {
  InlineTaskRunner tasks;
  http::CurlHttpClient http(tasks);
  auto b = testing::HttpBackend(tasks, http, testing::NothingListening());
  std::optional<std::optional<Error>> got;
  b->SignUp({"someone", "some password"}, [&](const std::optional<Error>& e) { got = e; });
  // The client keeps its default limits here. The wait is longer than the 15 s one request may
  // take, so a slow failure is still seen.
  for (int i = 0; i < 30000 && !got; ++i) {
    tasks.RunReplies();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(got && *got);
  // A refused connection has a sentence of its own, apart from one that opens and then breaks.
  EXPECT_EQ((*got)->message, "cannot reach the server");
}

TEST(HttpBackend, AnswersOfTheWrongShapeAreUnreadable) {
  // Well-formed HTTP whose JSON is not what the API answers.
  const std::pair<int, const char*> bodies[] = {
      {200, "{\"user\":5,\"token\":\"t\"}"},
      {200, "{\"user\":{\"id\":\"1\",\"username\":\"a\"}}"},
      {200, "{\"user\":{\"id\":\"1\",\"username\":\"a\"},\"token\":\"\"}"},
      {200, "[1,2,3]"},
      {200, "{\"user\":{\"id\":1,\"username\":\"a\"},\"token\":\"t\"}"},
      {401, "{\"error\":{\"code\":401}}"},
      {500, ""},
  };
  // In order: the user is not an object, the token is missing, the token is empty, the body is an
  // array, the id is a number, the error code is a number, and there is no body at all. A check
  // that only looked for the presence of the keys would let several of these through.
  for (const auto& [status, body] : bodies) {
    SCOPED_TRACE(body);
    InlineTaskRunner tasks;
    http::FakeHttpClient http(tasks);
    http::Response r;
    r.status = status;
    r.body = body;
    http.answers.push_back(r);
    Backend b(tasks, std::make_unique<backend::HttpTransport>(http, "http://127.0.0.1:1/"),
              std::make_unique<MemoryStorage>(), std::make_unique<MemoryStorage>());
    std::optional<std::optional<Error>> got;
    b.LogIn("someone", "pw", [&](const std::optional<Error>& e) { got = e; });
    // One call is enough, as the fake client already holds its answer and no network is involved.
    tasks.RunReplies();
    ASSERT_TRUE(got && *got);
    EXPECT_EQ((*got)->message, backend::kUnreadableAnswer);
    EXPECT_EQ(b.CurrentUser(), nullptr);
    // An unreadable answer is final, and the log-in is not sent a second time.
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.requests[0].url, "http://127.0.0.1:1/v1/sessions");  // the trailing slash dropped
  }
}

// ---- The files of the data folder. ----

TEST(CredentialFiles, ASessionIsOnlyEverGivenToTheBackendThatIssuedIt) {
  MemoryStorage file;
  const backend::Session s{{"7", "alice"}, "tok"};
  ASSERT_TRUE(backend::WriteSession(file, "https://a.example", s));
  // The backend's address is stored with the session and must match on reading, so a token never
  // goes to a server that did not issue it.
  EXPECT_TRUE(backend::ReadSession(file, "https://a.example"));
  EXPECT_FALSE(backend::ReadSession(file, "https://b.example"));
  EXPECT_FALSE(backend::ReadSession(file, "embedded"));

  // Damaged texts read as no session.
  for (const char* text : {"", "{", "[]", "{\"version\":2,\"backend\":\"embedded\",\"token\":\"t\"}",
                           "{\"version\":1,\"backend\":\"embedded\",\"token\":\"t\",\"user\":7}"}) {
    SCOPED_TRACE(text);
    // The texts are an empty file, a cut one, JSON that is not an object, a different version and
    // a user that is not an object. Each must read as no session without throwing.
    file.text = text;
    EXPECT_FALSE(backend::ReadSession(file, "embedded"));
  }
}

TEST(CredentialFiles, EachBackendHasItsOwnDeviceIdAndAnUnreadableFileIsLeftAlone) {
  MemoryStorage file;
  // The first call for a backend makes an id and stores it, and later calls return the same one.
  // Adding the second backend's id must leave the first in place, which the repeated calls below
  // confirm.
  const std::string a = backend::DeviceId(file, "https://a.example");
  const std::string e = backend::DeviceId(file, "embedded");
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, e);
  EXPECT_EQ(backend::DeviceId(file, "https://a.example"), a);
  EXPECT_EQ(backend::DeviceId(file, "embedded"), e);

  const std::string kept = file.text;
  file.unreadable = true;
  // A file that cannot be read may still hold good ids, so the new id is handed out but not
  // written. Writing it would lose the device's player for good once the file could be read again.
  EXPECT_EQ(backend::DeviceId(file, "embedded").size(), 64u);  // this run plays under a new one
  file.unreadable = false;
  EXPECT_EQ(file.text, kept);
  EXPECT_EQ(backend::DeviceId(file, "embedded"), e);

  // This file can be read but makes no sense, so there is nothing to preserve. The new id is
  // stored this time, and the second call returns it again.
  file.text = "not json";
  const std::string fresh = backend::DeviceId(file, "embedded");
  EXPECT_NE(fresh, e) << "a damaged file is replaced";
  EXPECT_EQ(backend::DeviceId(file, "embedded"), fresh);
}

}  // namespace
}  // namespace zoki
