// Reading what a client sent, before any of it reaches the service: the request target (path
// segments and query, percent-decoded) and the JSON bodies of each request, each turned into
// plain values or the error code that request answers with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/errors.hpp"

namespace zoki::server {

struct Target {
  /// The path split at '/', each segment percent-decoded; nullopt for a segment whose encoding
  /// is broken (so that it matches no literal and fails every check of a parameter).
  std::vector<std::optional<std::string>> segments;
  /// name=value pairs in their order, decoded ('+' is a space); a pair with broken encoding
  /// keeps its name with no value.
  std::vector<std::pair<std::string, std::optional<std::string>>> query;
};

/// An origin-form target ("/a/b?x=1"); nullopt for anything else.
std::optional<Target> ParseTarget(std::string_view target);

/// Percent-decoding; nullopt for a stray '%' or bad hex digits. `plusIsSpace` for query parts.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);

/// The name=value pairs of a query or a URL-encoded form ('&' between pairs, '+' a space), in
/// their order, decoded; a part whose encoding is broken is nullopt. Empty pairs are skipped; a
/// pair without '=' has an empty value.
using DecodedPair = std::pair<std::optional<std::string>, std::optional<std::string>>;
std::vector<DecodedPair> DecodePairs(std::string_view text);

/// The whole number under `name` within [min, max], `fallback` when absent. Nullopt when it is
/// given more than once, empty, not plain decimal digits, or out of range.
std::optional<std::int64_t> QueryInteger(const Target& target, std::string_view name, std::int64_t min,
                                         std::int64_t max, std::int64_t fallback);

struct Credentials {
  std::string username;
  std::string password;
};

/// `{"username","password"}` of a sign-up: invalid_username / invalid_password for a missing
/// or non-text field, invalid_json for a body that is not a JSON object.
Result<Credentials> ParseSignUpBody(std::string_view body);
/// The same body for a log-in, where a missing field is invalid_json (a log-in has no code of
/// its own for a malformed body; a wrong name or password is invalid_credentials).
Result<Credentials> ParseLogInBody(std::string_view body);
/// `{"device_id"}`: invalid_device_id for anything but a text of 32..128 characters.
Result<std::string> ParseDeviceBody(std::string_view body);
/// `{"score"}`: a whole number 0..100000 as a JSON number (150.0 is 150); anything else is
/// invalid_score.
Result<std::int64_t> ParseScoreBody(std::string_view body);
/// The score post's `replay`: the Base64 text of the run's replay file (at most 256 KiB once
/// decoded), or nothing when the field is absent. Anything else is score_not_reproduced.
Result<std::optional<std::string>> ParseScoreReplay(std::string_view body);
/// The longest Base64 text of a replay file.
inline constexpr std::size_t kMaxReplayBase64 = (256 * 1024 + 2) / 3 * 4;
/// A record body: a JSON object checked by CheckRecord; else invalid_record.
Result<nlohmann::json> ParseRecordBody(std::string_view body);

/// The token of an `Authorization: Bearer …` header value; nullopt when the value is not of
/// that form. A token is 32 bytes in URL-safe Base64 without padding (43 characters).
std::optional<std::string> BearerToken(std::string_view authorization);
bool LooksLikeToken(std::string_view token);

}  // namespace zoki::server
