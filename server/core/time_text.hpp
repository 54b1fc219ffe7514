// Times as the API writes them: RFC 3339 in UTC with milliseconds, "2026-12-23T21:54:17.123Z".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zoki::server {

/// The most characters the text of a time can take.
inline constexpr std::size_t kMaxTimeText = 48;

/// `ms` milliseconds since 1970-01-01T00:00:00Z.
std::string Rfc3339(std::int64_t ms);
/// The same text written at `out` (room for kMaxTimeText characters); returns its length.
std::size_t Rfc3339Into(std::int64_t ms, char* out);

}  // namespace zoki::server
