/*
 * Maps HTTP requests to service calls and turns the results into answers. The constructor builds a
 * route table and splits its patterns into segments; Find picks a route for a method and target,
 * and Handle runs that route's handler. TryHandle runs the quick form where a route has one, and
 * gives nullopt when the work would wait, so the caller can pass the same Match to Handle. A Match
 * points into the route table and must not outlive the Api.
 */
#include "http/api.hpp"

#include <nlohmann/json.hpp>

#include "core/form.hpp"
#include "core/json_text.hpp"
#include "core/time_text.hpp"
#include "core/validate.hpp"

namespace zoki::server {

namespace {

using nlohmann::json;

HttpResponse Json(int status, const json& body) {
  HttpResponse r;
  r.status = status;
  // With the replace handler, bytes that are not valid UTF-8 become U+FFFD; the default handler
  // would throw while the answer is being built.
  r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  return r;
}

HttpResponse Json(int status, JsonText& text) {
  HttpResponse r;
  r.status = status;
  r.body = text.Take();
  return r;
}

// The answers below are written as text, keys in sorted order, as the JSON documents would be.
void UserJson(JsonText& out, const User& u) {
  // The id goes out as a string, so clients that read JSON numbers as doubles keep all its digits
  // even above 2 to the 53rd.
  out.Open('{').Key("id").String(std::to_string(u.id)).Key("username").String(u.username).Close('}');
}

// Entries keep the order of the vector, and an empty one gives an empty array.
void EntriesJson(JsonText& out, const std::vector<BoardEntry>& entries) {
  out.Open('[');
  for (const BoardEntry& e : entries) {
    out.Open('{').Key("at").Time(e.at).Key("rank").Int(e.rank).Key("score").Int(e.score);
    out.Key("username").String(e.username).Close('}');
  }
  out.Close(']');
}

// `r` must hold an error: it is read without a test, so callers check the result first.
template <class T>
HttpResponse Fail(const Result<T>& r) {
  return Api::ErrorResponse(r.error());
}

// The status applies to success only: SignUp passes 201 for a new account, the log-in routes 200.
// A failure takes its status from the error code.
HttpResponse SessionAnswer(int status, const Result<Session>& s) {
  if (!s) return Fail(s);
  JsonText out;
  out.Open('{').Key("token").String(s->token).Key("user");
  UserJson(out, s->user);
  out.Close('}');
  return Json(status, out);
}

HttpResponse MeAnswer(const Result<User>& u) {
  if (!u) return Fail(u);
  JsonText out;
  out.Open('{').Key("user");
  UserJson(out, u.value());
  out.Close('}');
  return Json(200, out);
}

HttpResponse ScoreAnswer(const Result<ScorePosted>& s) {
  if (!s) return Fail(s);
  JsonText out;
  out.Open('{').Key("best").Int(s->best).Key("improved").Bool(s->improved).Key("rank").Int(s->rank).Close('}');
  return Json(200, out);
}

HttpResponse PageAnswer(const Result<BoardPage>& page) {
  if (!page) return Fail(page);
  JsonText out;
  out.Open('{').Key("board").Int(page->board).Key("entries");
  EntriesJson(out, page->entries);
  out.Key("total").Int(page->total).Close('}');
  return Json(200, out);
}

HttpResponse PlaceAnswer(const Result<MyPlace>& place) {
  if (!place) return Fail(place);
  JsonText out;
  out.Open('{').Key("entries");
  EntriesJson(out, place->entries);
  out.Key("me");
  // The key "me" is written in both cases, so clients can rely on finding it. The object leaves
  // out the user name, unlike those in "entries".
  if (place->me) {
    out.Open('{').Key("at").Time(place->me->at).Key("rank").Int(place->me->rank).Key("score").Int(place->me->score);
    out.Close('}');
  } else {
    out.Null();
  }
  out.Close('}');
  return Json(200, out);
}

// A service call made as `mayWait` allows: the ordinary call, or its Try form.
template <class T, class Wait, class Try>
Quick<T> Call(bool mayWait, Wait wait, Try attempt) {
  // Just one of the two callables runs. With `mayWait` true the answer holds a value, which is
  // what lets the route table dereference the result of MeRoute and its siblings without a test.
  if (mayWait) return Quick<T>(wait());
  return attempt();
}

// The bearer token of a request that needs one; an absent or malformed header gives a token
// no session has, so the service answers invalid_token.
std::string RequiredToken(const HttpRequest& r) {
  if (!r.authorization) return {};
  return BearerToken(*r.authorization).value_or(std::string{});
}

// The segment itself can be absent, when it could not be decoded, so that is tested before
// ParseBoard sees it. Both cases end in NoBoard.
std::optional<int> Board(const Api::Params& p) { return p[0] ? ParseBoard(*p[0]) : std::nullopt; }

HttpResponse NoBoard() { return Api::ErrorResponse(ErrorCode::NoSuchBoard, "There is no such board."); }

// Text for XML and HTML, element content and quoted attributes alike.
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input means the '&' of an entity just written is not escaped again. Bytes of
  // multi-byte UTF-8 characters go through unchanged.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The image host answers in XML, errors included.
HttpResponse ImageError(const Error& error) {
  HttpResponse r;
  r.status = ErrorStatus(error.code);
  r.contentType = "application/xml";
  r.body = std::string(kXmlHead) + "<data success=\"0\" status=\"" + std::to_string(r.status) + "\"><error code=\"" +
           ErrorCodeName(error.code) + "\">" + Escape(error.message) + "</error></data>";
  // Mirrors ErrorResponse, which adds the same header to the JSON errors.
  if (error.code == ErrorCode::RateLimited) r.headers.emplace_back("Retry-After", std::to_string(error.retryAfterSeconds));
  return r;
}
HttpResponse ImageError(ErrorCode code, std::string message) { return ImageError(MakeError(code, std::move(message))); }

// The link ends in ".jpg", the form for which the "/i/{}" route sends the picture itself. Without
// that ending the route sends the HTML page.
HttpResponse Uploaded(const std::string& base, const ImageStored& image) {
  HttpResponse r;
  r.contentType = "application/xml";
  r.body = std::string(kXmlHead) + "<data success=\"1\" status=\"200\"><id>" + image.id + "</id><width>" +
           std::to_string(image.width) + "</width><height>" + std::to_string(image.height) + "</height><link>" +
           Escape(base + "/i/" + image.id + ".jpg") + "</link></data>";
  return r;
}

// A picture's own page: the picture, and the card tags that social networks read.
HttpResponse PicturePage(const std::string& base, const ImageRow& image) {
  // Escaped once here because both addresses are put into quoted attributes below.
  const std::string page = Escape(base + "/i/" + image.id);
  const std::string jpeg = Escape(base + "/i/" + image.id + ".jpg");
  const std::string w = std::to_string(image.width);
  const std::string h = std::to_string(image.height);
  HttpResponse r;
  r.contentType = "text/html; charset=utf-8";
  r.body = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>zoki</title>\n"
           "<meta property=\"og:type\" content=\"website\">\n"
           "<meta property=\"og:title\" content=\"zoki\">\n"
           "<meta property=\"og:description\" content=\"A run of zoki, the rhythm-and-dodge game.\">\n"
           "<meta property=\"og:url\" content=\"" + page + "\">\n"
           "<meta property=\"og:image\" content=\"" + jpeg + "\">\n"
           "<meta property=\"og:image:type\" content=\"image/jpeg\">\n"
           "<meta property=\"og:image:width\" content=\"" + w + "\">\n"
           "<meta property=\"og:image:height\" content=\"" + h + "\">\n"
           "<meta name=\"twitter:card\" content=\"summary_large_image\">\n"
           "<meta name=\"twitter:title\" content=\"zoki\">\n"
           "<meta name=\"twitter:image\" content=\"" + jpeg + "\">\n"
           "</head>\n<body style=\"margin:0;background:#111\">"
           "<img src=\"" + jpeg + "\" width=\"" + w + "\" height=\"" + h +
           "\" alt=\"A run of zoki\" style=\"display:block;margin:auto;max-width:100%;height:auto\">"
           "</body></html>\n";
  // Nothing on the page runs: no script, no frame, no form.
  r.headers.emplace_back("Content-Security-Policy", "default-src 'none'; img-src *; style-src 'unsafe-inline'");
  // Tells browsers to keep to the declared content type instead of guessing one from the bytes.
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  // An hour, not the year given to the picture file: the markup and the base address can change
  // while the id stays the same.
  r.headers.emplace_back("Cache-Control", "public, max-age=3600");
  return r;
}

// A board entry's place in the path: a whole number from 1, in plain digits.
std::optional<std::int64_t> ParsePlace(const std::string& text) {
  // Twelve digits reach at most 999999999999, far inside 64 bits, so the loop needs no overflow
  // test. Refusing a leading zero rules out place 0 and leaves one spelling per place: "7" passes,
  // "07" does not.
  if (text.empty() || text.size() > 12 || text[0] == '0') return std::nullopt;
  std::int64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Takes the bytes over without copying them. Caching is off because the entry at a given place can
// change as new scores come in.
HttpResponse ReplayFile(std::string&& replay) {
  HttpResponse r;
  r.contentType = "application/octet-stream";
  r.body = std::move(replay);
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

// Moves the JPEG bytes out, so the caller's row has no usable picture afterwards.
HttpResponse PictureFile(ImageRow&& image) {
  HttpResponse r;
  r.contentType = "image/jpeg";
  r.body = std::move(image.jpeg);
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  r.headers.emplace_back("Content-Security-Policy", "default-src 'none'");
  // A picture never changes under its id.
  r.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
  return r;
}

// The routes that have a quick form: each answers as `mayWait` allows, nullopt when it would wait.
std::optional<HttpResponse> MeRoute(const Api& api, const HttpRequest& r, const Api::Params&, const Target&, bool mayWait) {
  const std::string token = RequiredToken(r);
  // The lambdas capture the token by reference, which works because Call runs its choice before
  // returning.
  const Quick<User> u = Call<User>(mayWait, [&] { return api.service().Me(token); }, [&] { return api.service().TryMe(token); });
  if (!u) return std::nullopt;
  return MeAnswer(*u);
}

// A score post's body beyond this carries a replay to play: read and handled by a worker alone,
// never on a network thread.
constexpr std::size_t kQuickScoreBody = 1024;

std::optional<HttpResponse> ScorePostRoute(const Api& api, const HttpRequest& r, const Api::Params& p, const Target&,
                                           bool mayWait) {
  const std::optional<int> board = Board(p);
  if (!board) return NoBoard();
  // Tested before the body is parsed, so a network thread spends no time on a large one. A body of
  // 1024 bytes may still be answered here; one of 1025 goes to a worker. A wrong board is answered
  // at once, whatever the size.
  if (!mayWait && r.body.size() > kQuickScoreBody) return std::nullopt;
  // An unreadable score goes in as -1, which the service refuses once the token is checked.
  const Result<std::int64_t> parsed = ParseScoreBody(r.body);
  const std::int64_t score = parsed ? parsed.value() : -1;
  const Result<std::optional<std::string>> replay = ParseScoreReplay(r.body);
  // A replay that cannot be read is answered here, before the token is looked at, unlike an
  // unreadable score.
  if (!replay) return Fail(replay);
  const std::string token = RequiredToken(r);
  Service& service = api.service();
  const Quick<ScorePosted> s = Call<ScorePosted>(
      mayWait, [&] { return service.PostScore(token, *board, score, replay.value()); },
      [&] { return service.TryPostScore(token, *board, score, replay.value()); });
  if (!s) return std::nullopt;
  return ScoreAnswer(*s);
}

std::optional<HttpResponse> PageRoute(const Api& api, const HttpRequest&, const Api::Params& p, const Target& t, bool mayWait) {
  const std::optional<int> board = Board(p);
  if (!board) return NoBoard();
  const std::optional<std::int64_t> limit = QueryInteger(t, "limit", 1, 100, 10);
  // The 1 is widened before the shift, since 53 places would not fit a 32-bit int.
  const std::optional<std::int64_t> offset = QueryInteger(t, "offset", 0, std::int64_t{1} << 53, 0);
  // Answered before the service is called, so a bad page request costs no board lookup.
  if (!limit || !offset) return Api::ErrorResponse(ErrorCode::InvalidQuery, "limit must be 1 to 100 and offset 0 or more.");
  Service& service = api.service();
  const Quick<BoardPage> page = Call<BoardPage>(
      mayWait, [&] { return service.Scores(*board, *limit, *offset); }, [&] { return service.TryScores(*board, *limit, *offset); });
  if (!page) return std::nullopt;
  return PageAnswer(*page);
}

std::optional<HttpResponse> AroundRoute(const Api& api, const HttpRequest& r, const Api::Params& p, const Target& t,
                                        bool mayWait) {
  const std::optional<int> board = Board(p);
  if (!board) return NoBoard();
  // An unreadable `around` goes in as -1, refused once the token is checked.
  const std::int64_t around = QueryInteger(t, "around", 0, 50, 5).value_or(-1);
  const std::string token = RequiredToken(r);
  Service& service = api.service();
  const Quick<MyPlace> place = Call<MyPlace>(
      mayWait, [&] { return service.ScoresAroundMe(token, *board, around); },
      [&] { return service.TryScoresAroundMe(token, *board, around); });
  if (!place) return std::nullopt;
  return PlaceAnswer(*place);
}

}  // namespace

// The image base starts as the configured address, which may be empty until SetListening fills it
// in. Each table row gives method, pattern, lane, body limit and handler; rows that can answer
// without waiting end with a quick form.
Api::Api(Service& service, const HttpSettings& settings)
    : service_(service), defaultBody_(settings.maxBody), imageBase_(service.images().baseUrl) {
  const std::size_t body = settings.maxBody;
  // The smaller of the two, so a generous record setting cannot lift the general body limit.
  const std::size_t recordBody = std::min(settings.maxRecordBody, settings.maxBody);
  routes_ = {
      {"POST", "/v1/users", Lane::Hashing, body,
       [](const Api& api, const HttpRequest& r, const Params&, const Target&) {
         const Result<Credentials> c = ParseSignUpBody(r.body);
         // A malformed body is answered here, before SignUp is called.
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
         // 204 means success without content, so no body is set.
         out.status = 204;
         return out;
       }},
      {"GET", "/v1/users/me", Lane::Read, body,
       [](const Api& api, const HttpRequest& r, const Params& p, const Target& t) { return *MeRoute(api, r, p, t, true); },
       false, [](const Api& api, const HttpRequest& r, const Params& p, const Target& t) { return MeRoute(api, r, p, t, false); }},
      {"POST", "/v1/classes/{}/records", Lane::Write, recordBody,
       [](const Api& api, const HttpRequest& r, const Params& p, const Target&) {
         // A class name with a broken or encoded '/' in it is no class name.
         const std::string recordClass = p[0].value_or(std::string{});
         std::optional<std::string> token;
         // Without a header the token stays nullopt. A header that is present but malformed gives
         // an empty string instead, so a failed attempt to identify oneself is not mistaken for an
         // anonymous post.
         if (r.authorization) token = RequiredToken(r);
         // A body that is no JSON object reaches the service as one, which refuses it after
         // the token and the limit have been checked.
         json fields = json::parse(r.body, nullptr, false);
         // The false passed to parse turns exceptions off, so broken JSON comes back as a
         // discarded value. Null takes its place, and CheckRecord refuses that as not being an
         // object.
         if (fields.is_discarded()) fields = nullptr;
         const Result<RecordStored> s = api.service().PostRecord(recordClass, token, fields, Client{r.client});
         if (!s) return Fail(s);
         return Json(201, json{{"id", std::to_string(s->id)}, {"created_at", Rfc3339(s->createdAt)}});
       }},
      {"POST", "/v1/boards/{}/scores", Lane::Write, std::max(body, kMaxReplayBase64 + 1024),
       [](const Api& api, const HttpRequest& r, const Params& p, const Target& t) { return *ScorePostRoute(api, r, p, t, true); },
       false,
       [](const Api& api, const HttpRequest& r, const Params& p, const Target& t) { return ScorePostRoute(api, r, p, t, false); }},
      {"GET", "/v1/boards/{}/scores", Lane::Read, body,
       [](const Api& api, const HttpRequest& r, const Params& p, const Target& t) { return *PageRoute(api, r, p, t, true); },
       false, [](const Api& api, const HttpRequest& r, const Params& p, const Target& t) { return PageRoute(api, r, p, t, false); }},
      {"GET", "/v1/boards/{}/scores/{}/replay", Lane::Read, body,
       [](const Api& api, const HttpRequest&, const Params& p, const Target&) {
         const std::optional<int> board = Board(p);
         if (!board) return NoBoard();
         // Parameters follow the order of the {} in the pattern: p[0] is the board, p[1] the
         // place.
         const std::optional<std::int64_t> place = p[1] ? ParsePlace(*p[1]) : std::nullopt;
         if (!place) return ErrorResponse(ErrorCode::NotFound, "There is no replay of that entry.");
         Result<std::string> replay = api.service().EntryReplay(*board, *place);
         if (!replay) return Fail(replay);
         return ReplayFile(std::move(replay.value()));
       }},
      {"GET", "/v1/boards/{}/scores/me", Lane::Read, body,
       [](const Api& api, const HttpRequest& r, const Params& p, const Target& t) { return *AroundRoute(api, r, p, t, true); },
       false,
       [](const Api& api, const HttpRequest& r, const Params& p, const Target& t) { return AroundRoute(api, r, p, t, false); }},
      {"POST", "/3/image.xml", Lane::Write, UploadBodyLimit(service.images().maxBytes),
       [](const Api& api, const HttpRequest& r, const Params&, const Target&) {
         const std::optional<std::string> id = r.authorization ? ClientIdOf(*r.authorization) : std::nullopt;
         // Admission comes before the form is parsed, so a refused client costs no decoding. A
         // missing or unreadable client id is passed on as an empty string and left for the
         // service to judge.
         const Result<Done> admitted = api.service().AdmitImage(id.value_or(std::string{}), Client{r.client});
         if (!admitted) return ImageError(admitted.error());
         const std::optional<FormFields> form = ParseForm(r.body);
         const std::optional<std::string> image = form ? FormValue(*form, "image") : std::nullopt;
         // Comparing optionals lets one test cover a form that did not parse, a missing type and a
         // type other than base64.
         if (!image || (form ? FormValue(*form, "type") : std::nullopt) != std::optional<std::string>("base64")) {
           return ImageError(ErrorCode::InvalidImage, "The form must hold image (Base64 of a JPEG file) and type=base64.");
         }
         const Result<ImageStored> stored = api.service().StoreImage(*image);
         if (!stored) return ImageError(stored.error());
         return Uploaded(api.ImageBase(), stored.value());
       },
       true},
      {"GET", "/i/{}", Lane::Read, body,
       [](const Api& api, const HttpRequest&, const Params& p, const Target&) {
         std::string id = p[0].value_or(std::string{});
         constexpr std::string_view kJpg = ".jpg";
         // The strict comparison keeps a bare ".jpg" as an id instead of cutting it down to
         // nothing. "abc.jpg" asks for the file of id "abc", and "abc" for its page.
         const bool file = id.size() > kJpg.size() && id.compare(id.size() - kJpg.size(), kJpg.size(), kJpg) == 0;
         if (file) id.resize(id.size() - kJpg.size());
         Result<ImageRow> image = api.service().Image(id);
         if (!image) return Fail(image);
         if (file) return PictureFile(std::move(image.value()));
         return PicturePage(api.ImageBase(), image.value());
       }},
      {"GET", "/healthz", Lane::Read, body,
       [](const Api& api, const HttpRequest&, const Params&, const Target&) {
         // The database kind is reported only when the database answers.
         if (!api.service().Healthy()) {
           HttpResponse r = ErrorResponse(ErrorCode::Unavailable, "The database cannot be reached.");
           return r;
         }
         return Json(200, json{{"ok", true}, {"db", api.service().DatabaseKind()}});
       }},
  };
  // patterns_ runs parallel to routes_: the same index must mean the same route in both. The parts
  // are views of the pattern text, so the table must not change after this loop.
  for (const Route& route : routes_) {
    std::vector<std::string_view> parts;
    std::string_view pattern = route.pattern;
    // Drops the leading slash, which would otherwise give an empty first part. "/i/{}" becomes "i"
    // and "{}".
    pattern.remove_prefix(1);
    for (;;) {
      const std::size_t slash = pattern.find('/');
      parts.push_back(pattern.substr(0, slash));
      if (slash == std::string_view::npos) break;
      pattern.remove_prefix(slash + 1);
    }
    patterns_.push_back(std::move(parts));
  }
}

// Returns the first row that fits both path and method, so table order decides between overlapping
// patterns. With no such row `route` stays unset, and Unmatched builds the answer from `error` and
// `allow`.
Api::Match Api::Find(std::string_view method, std::string_view target) const {
  Match m;
  std::optional<Target> parsed = ParseTarget(target);
  if (!parsed) return m;
  m.target = std::move(*parsed);
  const auto& segments = m.target.segments;
  for (std::size_t r = 0; r < routes_.size(); ++r) {
    // Segment by segment; {} takes any one segment.
    const std::vector<std::string_view>& parts = patterns_[r];
    if (parts.size() != segments.size()) continue;
    bool fits = true;
    for (std::size_t i = 0; i < parts.size() && fits; ++i) {
      // A segment that could not be decoded has no value, so it fits {} but no fixed part.
      // Handlers therefore have to expect an empty parameter.
      fits = parts[i] == "{}" || (segments[i] && *segments[i] == parts[i]);
    }
    if (!fits) continue;
    const Route& route = routes_[r];
    // The search goes on, because a later row may have the same path with the right method. A
    // DELETE on "/v1/boards/0/scores" passes two such rows and ends with the list "POST, GET".
    if (method != route.method) {
      if (!m.allow.empty()) m.allow += ", ";
      m.allow += route.method;
      m.error = ErrorCode::MethodNotAllowed;
      continue;
    }
    // `error` and `allow` may still hold traces of rows passed earlier, so callers must test
    // `route` first, as Handle does.
    m.route = &route;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (parts[i] == "{}") m.params.push_back(segments[i]);
    }
    return m;
  }
  return m;
}

HttpResponse Api::Handle(const Match& match, const HttpRequest& request) const {
  if (!match.route) return Unmatched(match);
  // An exception becomes a general error answer; its text is not sent to the client.
  try {
    return match.route->handler(*this, request, match.params, match.target);
  } catch (const std::exception&) {
    return ErrorResponse(ErrorCode::Internal, "Something went wrong on the server.");
  }
}

std::optional<HttpResponse> Api::TryHandle(const Match& match, const HttpRequest& request) const {
  // Unmatched requests also give nullopt here, and get their error answer from Handle.
  if (!match.route || !match.route->quick) return std::nullopt;
  try {
    return match.route->quick(*this, request, match.params, match.target);
  } catch (const std::exception&) {
    return ErrorResponse(ErrorCode::Internal, "Something went wrong on the server.");
  }
}

HttpResponse Api::Unmatched(const Match& match) {
  if (match.error == ErrorCode::MethodNotAllowed) {
    HttpResponse r = ErrorResponse(ErrorCode::MethodNotAllowed, "This address does not take that method.");
    // HTTP requires a 405 answer to list the methods the address does take.
    r.headers.emplace_back("Allow", match.allow);
    return r;
  }
  return ErrorResponse(ErrorCode::NotFound, "There is nothing at this address.");
}

HttpResponse Api::ErrorResponse(const Error& error) {
  HttpResponse r = Json(ErrorStatus(error.code),
                        json{{"error", {{"code", ErrorCodeName(error.code)}, {"message", error.message}}}});
  // Only a rate-limit error carries a waiting time, in seconds.
  if (error.code == ErrorCode::RateLimited) r.headers.emplace_back("Retry-After", std::to_string(error.retryAfterSeconds));
  return r;
}

HttpResponse Api::ErrorResponse(ErrorCode code, std::string message) {
  return ErrorResponse(MakeError(code, std::move(message)));
}

// A configured address wins; otherwise links use the address the server listens on. The field is
// written without a lock, so call this before requests are handled.
void Api::SetListening(const std::string& hostPort) {
  if (service_.images().baseUrl.empty()) imageBase_ = "http://" + hostPort;
}

std::size_t Api::UploadBodyLimit(std::size_t maxPictureBytes) {
  // Base64 writes 4 characters for each 3 bytes, with the last group rounded up.
  const std::size_t base64 = (maxPictureBytes + 2) / 3 * 4;
  // In a form each character can take three bytes as %XX, and 1024 more leave room for the other
  // fields. A limit of 1000000 picture bytes gives 1333336 characters and a body limit of 4001032.
  return base64 * 3 + 1024;
}

// The largest limit in the table, for sizing what must fit any route. A single route may allow far
// less, so its own limit still has to be applied.
std::size_t Api::MaxBody() const {
  std::size_t most = 0;
  for (const Route& r : routes_) most = std::max(most, r.bodyLimit);
  return most;
}

}  // namespace zoki::server
