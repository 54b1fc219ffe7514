/*
 * Decides whether text, records and numbers sent by clients are acceptable, and derives the key
 * that makes user names unique. The text checks rest on utf8proc: MapText normalises and folds,
 * while CountCodePoints and UsernameKey walk the text one code point at a time. The Check
 * functions return an error to send back, or nullopt when the input passes. Nothing is kept
 * between calls.
 */
#include "core/validate.hpp"

#include <cmath>
#include <cstdlib>
#include <memory>

#include <nlohmann/json.hpp>
#include <utf8proc.h>

#include "core/common_passwords.hpp"

namespace zoki::server {

namespace {

// utf8proc_map hands out memory from malloc, so it must go back through free, not delete.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// One pass of NFKC, optionally with case folding; nullopt for text that is not valid UTF-8.
std::optional<std::string> MapText(std::string_view text, bool casefold) {
  utf8proc_uint8_t* out = nullptr;
  int options = UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT;
  if (casefold) options |= UTF8PROC_CASEFOLD;
  const utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                          static_cast<utf8proc_ssize_t>(text.size()), &out,
                                          static_cast<utf8proc_option_t>(options));
  // Taken over before the error check, so the buffer is released on both ways out.
  std::unique_ptr<utf8proc_uint8_t, FreeDeleter> owned(out);
  if (n < 0) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

// Works on Unicode categories, so letters, marks and decimal digits of other scripts pass, while
// spaces, symbols and control characters do not.
bool NameCharacter(utf8proc_int32_t cp) {
  if (cp == '_' || cp == '-' || cp == '.') return true;
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND: return true;
    default: return false;
  }
}

Error NameError(std::string message) { return MakeError(ErrorCode::InvalidUsername, std::move(message)); }

}  // namespace

// Lengths are in code points, not bytes: a precomposed "é" is two bytes but counts as one. Empty
// text gives 0, not nullopt.
std::optional<int> CountCodePoints(std::string_view text) {
  int count = 0;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0) return std::nullopt;
    p += n;
    left -= n;
    ++count;
  }
  return count;
}

// Characters and length are judged on the normalised name, not on the bytes sent. The single
// ligature "ﬁ" becomes "fi" and so counts as two characters.
std::optional<std::string> UsernameKey(std::string_view username, Error* error) {
  auto fail = [&](std::string message) -> std::optional<std::string> {
    if (error) *error = NameError(std::move(message));
    return std::nullopt;
  };
  const std::optional<std::string> normal = MapText(username, false);
  if (!normal) return fail("The user name is not valid text.");
  int length = 0;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(normal->data());
  auto left = static_cast<utf8proc_ssize_t>(normal->size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0) return fail("The user name is not valid text.");
    if (!NameCharacter(cp)) {
      return fail("A user name may hold only letters, digits, marks, '_', '-' and '.'.");
    }
    p += n;
    left -= n;
    ++length;
  }
  // The limit holds for the name before folding. The key can be longer, since folding turns "ß"
  // into "ss", so storage for keys must not assume 24 characters.
  if (length < kMinNameLength || length > kMaxNameLength) {
    return fail("A user name must be 3 to 24 characters long.");
  }
  // Folding can itself produce text that normalises further (e.g. a folded compatibility
  // character), so fold the folded text once more: the key of a key is the key.
  std::optional<std::string> key = MapText(*normal, true);
  if (key) key = MapText(*key, true);
  if (!key) return fail("The user name is not valid text.");
  return key;
}

// Only the password is folded here, so entries of the list must already be in folded form to
// match. Text that is not valid UTF-8 gives false, which is why CheckPassword tests validity
// first.
bool IsCommonPassword(std::string_view password) {
  const std::optional<std::string> folded = MapText(password, true);
  return folded && CommonPasswords().count(*folded) != 0;
}

std::optional<Error> CheckPassword(std::string_view password) {
  const std::optional<int> length = CountCodePoints(password);
  if (!length) return MakeError(ErrorCode::InvalidPassword, "The password is not valid text.");
  if (*length < kMinPasswordLength || *length > kMaxPasswordLength) {
    return MakeError(ErrorCode::InvalidPassword, "A password must be 8 to 128 characters long.");
  }
  if (IsCommonPassword(password)) {
    return MakeError(ErrorCode::InvalidPassword, "This password is too common; choose another one.");
  }
  return std::nullopt;
}

// Broken UTF-8 and a wrong length get the same answer.
std::optional<Error> CheckDeviceId(std::string_view deviceId) {
  const std::optional<int> length = CountCodePoints(deviceId);
  if (!length || *length < kMinDeviceIdLength || *length > kMaxDeviceIdLength) {
    return MakeError(ErrorCode::InvalidDeviceId, "A device id must be 32 to 128 characters long.");
  }
  return std::nullopt;
}

// The ranges are plain ASCII, so the result does not depend on the locale, and the 64 bytes are
// also 64 characters.
bool IsValidClassName(std::string_view name) {
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (name.empty() || name.size() > 64 || !alpha(name[0])) return false;
  for (char c : name.substr(1)) {
    if (!alpha(c) && !digit(c) && c != '_') return false;
  }
  return true;
}

std::optional<Error> CheckRecord(const nlohmann::json& fields) {
  auto bad = [](std::string message) { return MakeError(ErrorCode::InvalidRecord, std::move(message)); };
  if (!fields.is_object()) return bad("A record must be a JSON object.");
  if (fields.size() > static_cast<std::size_t>(kMaxRecordFields)) return bad("A record may have at most 32 fields.");
  for (const auto& [name, value] : fields.items()) {
    // JSON has no text for infinity or NaN; dump would write null in their place.
    if (value.is_number_float() && !std::isfinite(value.get<double>())) {
      return bad("The field \"" + name + "\" is not a finite number.");
    }
    // Null, arrays and nested objects are refused, so a record stays flat.
    if (!value.is_string() && !value.is_number() && !value.is_boolean()) {
      return bad("Record fields must be strings, numbers or booleans.");
    }
  }
  // Measured on the compact text, with names, quotes and braces included; spaces in the request do
  // not count.
  if (fields.dump().size() > kMaxRecordBytes) return bad("A record may be at most 4 KiB.");
  return std::nullopt;
}

std::optional<int> ParseBoard(std::string_view segment) {
  // With three boards the first refused character is '3'. The one-digit form also refuses "01" and
  // works for at most ten boards.
  if (segment.size() != 1 || segment[0] < '0' || segment[0] >= '0' + kBoardCount) return std::nullopt;
  return segment[0] - '0';
}

// Both ends are allowed; the -1 that ScorePostRoute passes for an unreadable score is not.
bool IsValidScore(std::int64_t score) { return score >= 0 && score <= kMaxScore; }

}  // namespace zoki::server
