/*
 * Turns backend operations into HTTP requests and the JSON answers into the types the rest of the
 * SDK uses. A public method builds its request with Make and gives it to Send together with a
 * parser for the expected answer; when the client answers, Send sorts success from failure with
 * Read, runs the parser and calls the reply once. EntryReplay goes to the client directly, because
 * its successful answer is raw bytes and not JSON. The answer callbacks hold nothing of the
 * transport, so they do not depend on it still being there.
 */
#include "platform/backend_sdk/http_transport.hpp"

#include "platform/web/form.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <utility>

#include "platform/web/form.hpp"

namespace zoki::backend {

namespace {

using nlohmann::json;

// Text that is not valid UTF-8, such as a typed name, has its bad bytes replaced; with the default
// handler dump would throw.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

Error Unreadable() { return Error{Error::kUnreachable, kUnreadableAnswer}; }

// The API's answer as JSON, or the error it carries. An answer that is not the API's (no JSON,
// no error object, a proxy's page) counts as no answer.
Answer<json> Read(const http::Response& r) {
  if (!r.answered()) return Answer<json>::Failed(Error{Error::kUnreachable, r.error});
  // An empty body becomes JSON null, so a success without content (a 204 to LogOut, say) passes;
  // an operation that needs fields has its parser refuse the null. The false makes bad JSON a
  // discarded value instead of an exception.
  json body = r.body.empty() ? json(nullptr) : json::parse(r.body, nullptr, false);
  if (body.is_discarded()) return Answer<json>::Failed(Unreadable());
  if (r.ok()) return Answer<json>::Of(std::move(body));
  if (body.is_object() && body.contains("error") && body["error"].is_object()) {
    const json& e = body["error"];
    // Both must be strings: callers act on the code and the player is shown the message, so half
    // an error object is not used.
    if (e.contains("code") && e["code"].is_string() && e.contains("message") && e["message"].is_string()) {
      return Answer<json>::Failed(Error{e["code"].get<std::string>(), e["message"].get<std::string>()});
    }
  }
  return Answer<json>::Failed(Unreadable());
}

// Field readers: nothing throws; a missing or mistyped field makes the whole answer unreadable.
bool Text(const json& j, const char* key, std::string& out) {
  // The order of the tests matters: operator[] on a const object needs the key to exist, and on a
  // non-object it throws.
  if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return false;
  out = j[key].get<std::string>();
  return true;
}
bool Whole(const json& j, const char* key, std::int64_t& out) {
  // 12 is taken; 12.0 and "12" are refused, so a rank or score is not silently rounded or
  // converted.
  if (!j.is_object() || !j.contains(key) || !j[key].is_number_integer()) return false;
  out = j[key].get<std::int64_t>();
  return true;
}

std::optional<User> UserOf(const json& j) {
  User u;
  if (!Text(j, "id", u.id) || !Text(j, "username", u.username)) return std::nullopt;
  return u;
}

std::optional<BoardEntry> EntryOf(const json& j) {
  BoardEntry e;
  if (!Whole(j, "rank", e.rank) || !Text(j, "username", e.username) || !Whole(j, "score", e.score)) return std::nullopt;
  return e;
}

std::optional<std::vector<BoardEntry>> EntriesOf(const json& j) {
  if (!j.is_object() || !j.contains("entries") || !j["entries"].is_array()) return std::nullopt;
  std::vector<BoardEntry> out;
  for (const json& e : j["entries"]) {
    std::optional<BoardEntry> entry = EntryOf(e);
    // One bad entry rejects the whole list, so a board is not shown with a row missing.
    if (!entry) return std::nullopt;
    out.push_back(std::move(*entry));
  }
  return out;
}

std::optional<Session> SessionOf(const json& j) {
  if (!j.is_object() || !j.contains("user")) return std::nullopt;
  std::optional<User> u = UserOf(j["user"]);
  Session s;
  // An empty token is refused because Make takes it to mean "no token": such a session would look
  // logged in yet send its requests anonymously.
  if (!u || !Text(j, "token", s.token) || s.token.empty()) return std::nullopt;
  s.user = std::move(*u);
  return s;
}

// T is named by the caller, which lets a plain function or lambda convert to the std::function.
// The parser runs only on a success status with readable JSON; when it gives nullopt, the reply
// gets the unreadable-answer error instead of a partly filled value.
template <class T>
void Send(http::HttpClient& client, http::Request request, std::function<std::optional<T>(const json&)> parse,
          Reply<T> reply) {
  client.Send(std::move(request), [parse = std::move(parse), reply = std::move(reply)](http::Response r) {
    if (!reply) return;
    Answer<json> a = Read(r);
    if (!a.ok()) return reply(Answer<T>::Failed(std::move(a.error)));
    std::optional<T> value = parse(*a.value);
    reply(value ? Answer<T>::Of(std::move(*value)) : Answer<T>::Failed(Unreadable()));
  });
}

// For operations where the success status says it all. Read has still required the body to be
// empty or valid JSON.
std::optional<Done> AnyDone(const json&) { return Done{}; }

}  // namespace

HttpTransport::HttpTransport(http::HttpClient& http, std::string baseUrl) : http_(http), base_(std::move(baseUrl)) {
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

// The path is appended as it stands, so variable text in it must already be encoded. An empty
// token or body leaves out its header.
http::Request HttpTransport::Make(const char* method, const std::string& path, const std::string& token,
                                  std::string body) const {
  http::Request r;
  r.method = method;
  r.url = base_ + path;
  r.body = std::move(body);
  r.headers.emplace_back("Accept", "application/json");
  // Tests r.body, because the parameter has been moved from by now.
  if (!r.body.empty()) r.headers.emplace_back("Content-Type", "application/json");
  if (!token.empty()) r.headers.emplace_back("Authorization", "Bearer " + token);
  return r;
}

void HttpTransport::SignUp(const std::string& username, const std::string& password, Reply<Session> reply) {
  Send<Session>(http_, Make("POST", "/v1/users", {}, Dump({{"username", username}, {"password", password}})), SessionOf,
                std::move(reply));
}

void HttpTransport::LogIn(const std::string& username, const std::string& password, Reply<Session> reply) {
  Send<Session>(http_, Make("POST", "/v1/sessions", {}, Dump({{"username", username}, {"password", password}})),
                SessionOf, std::move(reply));
}

void HttpTransport::LogInDevice(const std::string& deviceId, Reply<Session> reply) {
  Send<Session>(http_, Make("POST", "/v1/sessions/device", {}, Dump({{"device_id", deviceId}})), SessionOf,
                std::move(reply));
}

void HttpTransport::LogOut(const std::string& token, Reply<Done> reply) {
  // The path names no session: the token in the header tells the server which one to end.
  Send<Done>(http_, Make("DELETE", "/v1/sessions/current", token, {}), AnyDone, std::move(reply));
}

void HttpTransport::Me(const std::string& token, Reply<User> reply) {
  Send<User>(
      http_, Make("GET", "/v1/users/me", token, {}),
      [](const json& j) { return j.is_object() && j.contains("user") ? UserOf(j["user"]) : std::nullopt; },
      std::move(reply));
}

void HttpTransport::PostRecord(const Record& record, const std::string& token, Reply<Done> reply) {
  // Starts as an object, not the default null, so a record without fields is sent as {}.
  json fields = json::object();
  for (const auto& [name, value] : record.fields) fields[name] = value;
  // The class name as one path segment, every byte but unreserved ones encoded, so that no name
  // can change which address the request goes to.
  const std::string path = "/v1/classes/" + web::PercentEncode(record.className) + "/records";
  // With an empty token the request carries no Authorization header and so names no owner.
  Send<Done>(http_, Make("POST", path, token, Dump(fields)), AnyDone, std::move(reply));
}

void HttpTransport::PostScore(const std::string& token, int board, std::int64_t score, const std::string& proof,
                              Reply<ScorePosted> reply) {
  json body = {{"score", score}};
  // The proof is raw bytes and JSON holds only text, so it is sent as Base64, a third larger: 256
  // KiB becomes about 350,000 characters. Without a proof the key is left out rather than sent
  // empty.
  if (!proof.empty()) body["replay"] = web::Base64(proof);
  Send<ScorePosted>(
      http_, Make("POST", "/v1/boards/" + std::to_string(board) + "/scores", token, Dump(body)),
      [](const json& j) -> std::optional<ScorePosted> {
        ScorePosted p;
        if (!Whole(j, "best", p.best) || !Whole(j, "rank", p.rank) || !j.contains("improved") ||
            !j["improved"].is_boolean()) {
          return std::nullopt;
        }
        p.improved = j["improved"].get<bool>();
        return p;
      },
      std::move(reply));
}

void HttpTransport::EntryReplay(int board, std::int64_t place, Reply<std::string> reply) {
  http::Request request =
      Make("GET", "/v1/boards/" + std::to_string(board) + "/scores/" + std::to_string(place) + "/replay", {}, {});
  // Replaces the whole header list, which holds only Accept here (no token, no body); adding to it
  // would send two Accept headers that disagree.
  request.headers = {{"Accept", "application/octet-stream"}};
  // A replay file is at most 256 KiB (the board takes none larger), more than other answers.
  request.maxAnswerBytes = 256 * 1024;
  http_.Send(std::move(request), [reply = std::move(reply)](http::Response r) {
    if (!reply) return;
    if (r.ok()) return reply(Answer<std::string>::Of(std::move(r.body)));
    // A failure does carry the API's JSON, so Read can draw the code and message from it. The body
    // is still whole, as it is moved only on the success path above.
    Answer<json> a = Read(r);
    reply(Answer<std::string>::Failed(a.ok() ? Unreadable() : std::move(a.error)));
  });
}

void HttpTransport::Scores(int board, int limit, int offset, Reply<BoardPage> reply) {
  // The numbers go out unchecked: board 3, limit 10, offset 20 asks for
  // /v1/boards/3/scores?limit=10&offset=20.
  const std::string path = "/v1/boards/" + std::to_string(board) + "/scores?limit=" + std::to_string(limit) +
                           "&offset=" + std::to_string(offset);
  Send<BoardPage>(
      http_, Make("GET", path, {}, {}),
      [](const json& j) -> std::optional<BoardPage> {
        BoardPage page;
        std::optional<std::vector<BoardEntry>> entries = EntriesOf(j);
        if (!entries || !Whole(j, "total", page.total)) return std::nullopt;
        page.entries = std::move(*entries);
        return page;
      },
      std::move(reply));
}

void HttpTransport::AroundMe(const std::string& token, int board, int around, Reply<MyPlace> reply) {
  const std::string path = "/v1/boards/" + std::to_string(board) + "/scores/me?around=" + std::to_string(around);
  Send<MyPlace>(
      http_, Make("GET", path, token, {}),
      [](const json& j) -> std::optional<MyPlace> {
        MyPlace place;
        std::optional<std::vector<BoardEntry>> entries = EntriesOf(j);
        // The "me" key must be there even for a player without a place; only its value may then be
        // null.
        if (!entries || !j.contains("me")) return std::nullopt;
        place.entries = std::move(*entries);
        const json& me = j["me"];
        // Null means the player has no score on this board: the entries are still returned and
        // place.me stays unset.
        if (me.is_null()) return place;
        BoardEntry mine;
        // No username is read for the player's own place, so mine.username stays empty.
        if (!Whole(me, "rank", mine.rank) || !Whole(me, "score", mine.score)) return std::nullopt;
        place.me = std::move(mine);
        return place;
      },
      std::move(reply));
}

}  // namespace zoki::backend
