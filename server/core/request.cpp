/*
 * Turns raw request text into plain values or an error. ParseTarget cuts the target into path
 * segments and query pairs, and QueryInteger reads numbers from the result. The body parsers go
 * through ParseObject, so malformed JSON ends as an ordinary result and not as an exception. A
 * bearer token takes two steps: BearerToken cuts the text out and LooksLikeToken judges its shape.
 * No state is kept between calls.
 */
#include "core/request.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/validate.hpp"

namespace zoki::server {

namespace {

// Returns -1 for a character that is no hex digit; PercentDecode tests for it before it combines
// the two halves.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<nlohmann::json> ParseObject(std::string_view body) {
  // The last argument turns exceptions off: a syntax error gives a discarded value, which the next
  // line tests for.
  nlohmann::json j = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// The pointer returned leads into object, so it is good only while that object lives; callers copy
// the string before their parsed body goes. A missing field and one of another type both give
// null.
const std::string* StringField(const nlohmann::json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  // Runs without '%' (or '+') are copied whole.
  const char* specials = plusIsSpace ? "%+" : "%";
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t next = std::min(text.find_first_of(specials, i), text.size());
    out.append(text.data() + i, next - i);
    if (next == text.size()) break;
    // The search stops at '+' only when plusIsSpace is set, so in a path a '+' is copied like
    // other text.
    if (text[next] == '+') {
      out += ' ';
      i = next + 1;
      continue;
    }
    // Two characters must follow the '%': "%41" has size 3 and passes, "%4" has size 2 and is
    // refused.
    if (next + 2 >= text.size()) return std::nullopt;
    const int hi = HexValue(text[next + 1]);
    const int lo = HexValue(text[next + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // For "%2F" this is 2 * 16 + 15 = 47, a '/'. The result is not scanned again, so "%2541"
    // becomes "%41" and stays so.
    out += static_cast<char>(hi * 16 + lo);
    i = next + 3;
  }
  return out;
}

std::optional<Target> ParseTarget(std::string_view target) {
  if (target.empty() || target[0] != '/') return std::nullopt;
  Target out;
  const std::size_t q = target.find('?');
  std::string_view path = target.substr(0, q);
  const std::string_view query = q == std::string_view::npos ? std::string_view{} : target.substr(q + 1);
  if (path.find('#') != std::string_view::npos) return std::nullopt;
  path.remove_prefix(1);
  out.segments.reserve(6);
  // Splitting comes before decoding, so an encoded slash stays inside its segment. "/" gives one
  // empty segment, and "/a/" gives "a" and an empty one.
  while (true) {
    const std::size_t slash = path.find('/');
    out.segments.push_back(PercentDecode(path.substr(0, slash), false));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  for (auto& [name, value] : DecodePairs(query)) {
    if (!name) continue;  // a name nobody can ask for
    out.query.emplace_back(std::move(*name), std::move(value));
  }
  return out;
}

std::vector<DecodedPair> DecodePairs(std::string_view text) {
  std::vector<DecodedPair> pairs;
  if (!text.empty()) pairs.reserve(4);
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
    if (pair.empty()) continue;
    // Only the first '=' separates: "a=b=c" is the name "a" with the value "b=c".
    const std::size_t eq = pair.find('=');
    pairs.emplace_back(PercentDecode(pair.substr(0, eq), true),
                       eq == std::string_view::npos ? std::optional<std::string>(std::string{})
                                                    : PercentDecode(pair.substr(eq + 1), true));
  }
  return pairs;
}

std::optional<std::int64_t> QueryInteger(const Target& target, std::string_view name, std::int64_t min,
                                         std::int64_t max, std::int64_t fallback) {
  const std::optional<std::string>* found = nullptr;
  for (const auto& [key, value] : target.query) {
    if (key != name) continue;
    if (found) return std::nullopt;
    found = &value;
  }
  // The fallback is returned as it is, without the check against min and max.
  if (!found) return fallback;
  // Eighteen digits are at most 999999999999999999, which fits in 64 bits, so the sum below cannot
  // overflow. Leading zeros count towards the 18.
  if (!found->has_value() || (*found)->empty() || (*found)->size() > 18) return std::nullopt;
  std::int64_t n = 0;
  for (char c : **found) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < min || n > max) return std::nullopt;
  return n;
}

Result<Credentials> ParseSignUpBody(std::string_view body) {
  const std::optional<nlohmann::json> j = ParseObject(body);
  if (!j) return MakeError(ErrorCode::InvalidJson, "The request body must be a JSON object.");
  // The fields are checked in turn, so a body that lacks both is answered with the user name's
  // error.
  const std::string* username = StringField(*j, "username");
  if (!username) return MakeError(ErrorCode::InvalidUsername, "A user name is needed.");
  const std::string* password = StringField(*j, "password");
  if (!password) return MakeError(ErrorCode::InvalidPassword, "A password is needed.");
  return Credentials{*username, *password};
}

Result<Credentials> ParseLogInBody(std::string_view body) {
  const std::optional<nlohmann::json> j = ParseObject(body);
  // A body that failed to parse leaves both pointers null, so the one test below covers it
  // together with missing fields.
  const std::string* username = j ? StringField(*j, "username") : nullptr;
  const std::string* password = j ? StringField(*j, "password") : nullptr;
  if (!username || !password) {
    return MakeError(ErrorCode::InvalidJson, "A log-in needs a user name and a password.");
  }
  return Credentials{*username, *password};
}

Result<std::string> ParseDeviceBody(std::string_view body) {
  const std::optional<nlohmann::json> j = ParseObject(body);
  const std::string* id = j ? StringField(*j, "device_id") : nullptr;
  if (!id) return MakeError(ErrorCode::InvalidDeviceId, "A device id is needed.");
  if (std::optional<Error> e = CheckDeviceId(*id)) return *e;
  return *id;
}

Result<std::int64_t> ParseScoreBody(std::string_view body) {
  const Error bad = MakeError(ErrorCode::InvalidScore, "A score must be a whole number from 0 to 100000.");
  const std::optional<nlohmann::json> j = ParseObject(body);
  if (!j) return bad;
  const auto it = j->find("score");
  if (it == j->end()) return bad;
  std::int64_t score = -1;
  // This must come before is_number_integer, which is also true for unsigned numbers. Comparing as
  // unsigned first keeps a huge value from turning negative in the cast.
  if (it->is_number_unsigned()) {
    const auto u = it->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(kMaxScore)) return bad;
    score = static_cast<std::int64_t>(u);
  } else if (it->is_number_integer()) {
    score = it->get<std::int64_t>();
  } else if (it->is_number_float()) {
    const double d = it->get<double>();
    // The range is tested before the cast, because converting a double that does not fit is
    // undefined. 150.0 equals its floor and passes; 150.5 has the floor 150 and is refused.
    if (!std::isfinite(d) || d != std::floor(d) || d < 0 || d > static_cast<double>(kMaxScore)) return bad;
    score = static_cast<std::int64_t>(d);
  } else {
    return bad;
  }
  // A negative whole number such as -5 comes through the signed branch with no range check of its
  // own, so it is judged here.
  if (!IsValidScore(score)) return bad;
  return score;
}

Result<std::optional<std::string>> ParseScoreReplay(std::string_view body) {
  const std::optional<nlohmann::json> j = ParseObject(body);
  // A body that is no object counts as having no replay; ParseScoreBody is what reports that
  // fault, given the same body.
  if (!j) return std::optional<std::string>{};
  const auto it = j->find("replay");
  if (it == j->end()) return std::optional<std::string>{};
  // The limit works out as 262146 / 3 * 4 = 349528 characters. Only type and length are checked
  // here, not whether the text is Base64. A replay of null is not a string and so is an error,
  // unlike an absent one.
  if (!it->is_string() || it->get_ref<const std::string&>().size() > kMaxReplayBase64) {
    return MakeError(ErrorCode::ScoreNotReproduced, "The replay must be the Base64 text of a replay file of at most 256 KiB.");
  }
  return std::optional<std::string>{it->get<std::string>()};
}

Result<nlohmann::json> ParseRecordBody(std::string_view body) {
  std::optional<nlohmann::json> j = ParseObject(body);
  if (!j) return MakeError(ErrorCode::InvalidRecord, "A record must be a JSON object.");
  if (std::optional<Error> e = CheckRecord(*j)) return *e;
  return std::move(*j);
}

// Judges length and alphabet only; a true result does not mean that the token was ever issued.
bool LooksLikeToken(std::string_view token) {
  if (token.size() != 43) return false;
  for (char c : token) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::string> BearerToken(std::string_view authorization) {
  // The space belongs to the scheme, so "Bearerabc" does not match.
  constexpr std::string_view kScheme = "bearer ";
  if (authorization.size() < kScheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    char c = authorization[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return std::nullopt;
  }
  std::string_view token = authorization.substr(kScheme.size());
  while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
  while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
  // The text may be empty or hold spaces inside; LooksLikeToken refuses both.
  return std::string(token);
}

}  // namespace zoki::server
