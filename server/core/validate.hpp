// The rules for what players and clients may send: user names, passwords, device ids, record
// classes and records, scores and boards. Pure functions over plain values, shared by the
// service and the HTTP layer, and the fuzz target's main subject.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/errors.hpp"

namespace zoki::server {

inline constexpr int kMinNameLength = 3;
inline constexpr int kMaxNameLength = 24;
inline constexpr int kMinPasswordLength = 8;
inline constexpr int kMaxPasswordLength = 128;
inline constexpr int kMinDeviceIdLength = 32;
inline constexpr int kMaxDeviceIdLength = 128;
inline constexpr int kBoardCount = 3;
inline constexpr std::int64_t kMaxScore = 100000;
inline constexpr int kMaxRecordFields = 32;
inline constexpr std::size_t kMaxRecordBytes = 4096;

/// Number of code points in `text`, or nullopt when it is not valid UTF-8.
std::optional<int> CountCodePoints(std::string_view text);

/// The key under which a user name is unique: NFKC with case folding, so "Zoki", "zoki" and the
/// full-width "ｚｏｋｉ" share one key. Nullopt when the name breaks the rules (then `error`
/// says why, as an invalid_username).
std::optional<std::string> UsernameKey(std::string_view username, Error* error = nullptr);

/// Length and the common-password list; nullopt when the password may be used.
std::optional<Error> CheckPassword(std::string_view password);

/// True when `password`, case-insensitively, is on the built-in list of common passwords.
bool IsCommonPassword(std::string_view password);

std::optional<Error> CheckDeviceId(std::string_view deviceId);

/// `[A-Za-z][A-Za-z0-9_]{0,63}`.
bool IsValidClassName(std::string_view name);

/// A record is a JSON object of at most 32 fields with string, number or boolean values whose
/// text is at most 4 KiB.
std::optional<Error> CheckRecord(const nlohmann::json& fields);

/// The board number of a path segment: "0", "1" or "2".
std::optional<int> ParseBoard(std::string_view segment);

bool IsValidScore(std::int64_t score);

}  // namespace zoki::server
