#include "http/api.hpp"

#include <nlohmann/json.hpp>

#include "core/time_text.hpp"
#include "core/validate.hpp"

namespace zoki::server {

namespace {

using nlohmann::json;

HttpResponse Json(int status, const json& body) {
  HttpResponse r;
  r.status = status;
  r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  return r;
}

json UserJson(const User& u) { return json{{"id", std::to_string(u.id)}, {"username", u.username}}; }

json EntryJson(const BoardEntry& e) {
  return json{{"rank", e.rank}, {"username", e.username}, {"score", e.score}, {"at", Rfc3339(e.at)}};
}

template <class T>
HttpResponse Fail(const Result<T>& r) {
  return Api::ErrorResponse(r.error());
}

HttpResponse SessionAnswer(int status, const Result<Session>& s) {
  if (!s) return Fail(s);
  return Json(status, json{{"user", UserJson(s->user)}, {"token", s->token}});
}

// The bearer token of a request that needs one; an absent or malformed header gives a token
// no session has, so the service answers invalid_token.
std::string RequiredToken(const HttpRequest& r) {
  if (!r.authorization) return {};
  return BearerToken(*r.authorization).value_or(std::string{});
}

std::optional<int> Board(const Api::Params& p) { return p[0] ? ParseBoard(*p[0]) : std::nullopt; }

HttpResponse NoBoard() { return Api::ErrorResponse(ErrorCode::NoSuchBoard, "There is no such board."); }

}  // namespace

Api::Api(Service& service, const HttpSettings& settings) : service_(service) {
  const std::size_t body = settings.maxBody;
  const std::size_t recordBody = std::min(settings.maxRecordBody, settings.maxBody);
  routes_ = {
      {"POST", "/v1/users", Lane::Hashing, body,
       [](const Api& api, const HttpRequest& r, const Params&, const Target&) {
         const Result<Credentials> c = ParseSignUpBody(r.body);
         if (!c) return Fail(c);
         return SessionAnswer(201, api.service().SignUp(c->username, c->password, Client{r.client}));
       }},
      {"POST", "/v1/sessions", Lane::Hashing, body,
       [](const Api& api, const HttpRequest& r, const Params&, const Target&) {
         const Result<Credentials> c = ParseLogInBody(r.body);
         if (!c) return Fail(c);
         return SessionAnswer(200, api.service().LogIn(c->username, c->password, Client{r.client}));
       }},
      {"POST", "/v1/sessions/device", Lane::Write, body,
       [](const Api& api, const HttpRequest& r, const Params&, const Target&) {
         const Result<std::string> id = ParseDeviceBody(r.body);
         if (!id) return Fail(id);
         return SessionAnswer(200, api.service().LogInDevice(id.value(), Client{r.client}));
       }},
      {"DELETE", "/v1/sessions/current", Lane::Write, body,
       [](const Api& api, const HttpRequest& r, const Params&, const Target&) {
         const Result<Done> d = api.service().LogOut(RequiredToken(r));
         if (!d) return Fail(d);
         HttpResponse out;
         out.status = 204;
         return out;
       }},
      {"GET", "/v1/users/me", Lane::Read, body,
       [](const Api& api, const HttpRequest& r, const Params&, const Target&) {
         const Result<User> u = api.service().Me(RequiredToken(r));
         if (!u) return Fail(u);
         return Json(200, json{{"user", UserJson(u.value())}});
       }},
      {"POST", "/v1/classes/{}/records", Lane::Write, recordBody,
       [](const Api& api, const HttpRequest& r, const Params& p, const Target&) {
         // A class name with a broken or encoded '/' in it is no class name.
         const std::string recordClass = p[0].value_or(std::string{});
         std::optional<std::string> token;
         if (r.authorization) token = RequiredToken(r);
         // A body that is no JSON object reaches the service as one, which refuses it after
         // the token and the limit have been checked.
         json fields = json::parse(r.body, nullptr, false);
         if (fields.is_discarded()) fields = nullptr;
         const Result<RecordStored> s = api.service().PostRecord(recordClass, token, fields, Client{r.client});
         if (!s) return Fail(s);
         return Json(201, json{{"id", std::to_string(s->id)}, {"created_at", Rfc3339(s->createdAt)}});
       }},
      {"POST", "/v1/boards/{}/scores", Lane::Write, body,
       [](const Api& api, const HttpRequest& r, const Params& p, const Target&) {
         const std::optional<int> board = Board(p);
         if (!board) return NoBoard();
         // An unreadable score goes in as -1, which the service refuses once the token is checked.
         const Result<std::int64_t> score = ParseScoreBody(r.body);
         const Result<ScorePosted> s = api.service().PostScore(RequiredToken(r), *board, score ? score.value() : -1);
         if (!s) return Fail(s);
         return Json(200, json{{"best", s->best}, {"rank", s->rank}, {"improved", s->improved}});
       }},
      {"GET", "/v1/boards/{}/scores", Lane::Read, body,
       [](const Api& api, const HttpRequest&, const Params& p, const Target& t) {
         const std::optional<int> board = Board(p);
         if (!board) return NoBoard();
         const std::optional<std::int64_t> limit = QueryInteger(t, "limit", 1, 100, 10);
         const std::optional<std::int64_t> offset = QueryInteger(t, "offset", 0, std::int64_t{1} << 53, 0);
         if (!limit || !offset) {
           return ErrorResponse(ErrorCode::InvalidQuery, "limit must be 1 to 100 and offset 0 or more.");
         }
         const Result<BoardPage> page = api.service().Scores(*board, *limit, *offset);
         if (!page) return Fail(page);
         json entries = json::array();
         for (const BoardEntry& e : page->entries) entries.push_back(EntryJson(e));
         return Json(200, json{{"board", page->board}, {"total", page->total}, {"entries", std::move(entries)}});
       }},
      {"GET", "/v1/boards/{}/scores/me", Lane::Read, body,
       [](const Api& api, const HttpRequest& r, const Params& p, const Target& t) {
         const std::optional<int> board = Board(p);
         if (!board) return NoBoard();
         // An unreadable `around` goes in as -1, refused once the token is checked.
         const std::optional<std::int64_t> around = QueryInteger(t, "around", 0, 50, 5);
         const Result<MyPlace> place = api.service().ScoresAroundMe(RequiredToken(r), *board, around.value_or(-1));
         if (!place) return Fail(place);
         json entries = json::array();
         for (const BoardEntry& e : place->entries) entries.push_back(EntryJson(e));
         json me = nullptr;
         if (place->me) me = json{{"rank", place->me->rank}, {"score", place->me->score}, {"at", Rfc3339(place->me->at)}};
         return Json(200, json{{"me", std::move(me)}, {"entries", std::move(entries)}});
       }},
      {"GET", "/healthz", Lane::Read, body,
       [](const Api& api, const HttpRequest&, const Params&, const Target&) {
         if (!api.service().Healthy()) {
           HttpResponse r = ErrorResponse(ErrorCode::Unavailable, "The database cannot be reached.");
           return r;
         }
         return Json(200, json{{"ok", true}, {"db", api.service().DatabaseKind()}});
       }},
  };
}

Api::Match Api::Find(std::string_view method, std::string_view target) const {
  Match m;
  std::optional<Target> parsed = ParseTarget(target);
  if (!parsed) return m;
  m.target = std::move(*parsed);
  for (const Route& route : routes_) {
    // Split the pattern and compare segment by segment; {} takes any one segment.
    Params params;
    std::string_view pattern = route.pattern;
    pattern.remove_prefix(1);
    std::size_t i = 0;
    bool fits = true;
    while (fits) {
      const std::size_t slash = pattern.find('/');
      const std::string_view part = pattern.substr(0, slash);
      if (i >= m.target.segments.size()) {
        fits = false;
        break;
      }
      const std::optional<std::string>& seg = m.target.segments[i++];
      if (part == "{}") params.push_back(seg);
      else if (!seg || *seg != part) fits = false;
      if (slash == std::string_view::npos) break;
      pattern.remove_prefix(slash + 1);
    }
    if (!fits || i != m.target.segments.size()) continue;
    if (method != route.method) {
      if (!m.allow.empty()) m.allow += ", ";
      m.allow += route.method;
      m.error = ErrorCode::MethodNotAllowed;
      continue;
    }
    m.route = &route;
    m.params = std::move(params);
    return m;
  }
  return m;
}

HttpResponse Api::Handle(const Match& match, const HttpRequest& request) const {
  if (!match.route) return Unmatched(match);
  try {
    return match.route->handler(*this, request, match.params, match.target);
  } catch (const std::exception&) {
    return ErrorResponse(ErrorCode::Internal, "Something went wrong on the server.");
  }
}

HttpResponse Api::Unmatched(const Match& match) {
  if (match.error == ErrorCode::MethodNotAllowed) {
    HttpResponse r = ErrorResponse(ErrorCode::MethodNotAllowed, "This address does not take that method.");
    r.headers.emplace_back("Allow", match.allow);
    return r;
  }
  return ErrorResponse(ErrorCode::NotFound, "There is nothing at this address.");
}

HttpResponse Api::ErrorResponse(const Error& error) {
  HttpResponse r = Json(ErrorStatus(error.code),
                        json{{"error", {{"code", ErrorCodeName(error.code)}, {"message", error.message}}}});
  if (error.code == ErrorCode::RateLimited) r.headers.emplace_back("Retry-After", std::to_string(error.retryAfterSeconds));
  return r;
}

HttpResponse Api::ErrorResponse(ErrorCode code, std::string message) {
  return ErrorResponse(MakeError(code, std::move(message)));
}

std::size_t Api::MaxBody() const {
  std::size_t most = 0;
  for (const Route& r : routes_) most = std::max(most, r.bodyLimit);
  return most;
}

}  // namespace zoki::server
