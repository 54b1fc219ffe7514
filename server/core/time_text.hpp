// Times as the API writes them: RFC 3339 in UTC with milliseconds, "2026-12-23T21:54:17.123Z".
#pragma once

#include <cstdint>
#include <string>

namespace zoki::server {

/// `ms` milliseconds since 1970-01-01T00:00:00Z.
std::string Rfc3339(std::int64_t ms);
/// The same text added to `out`.
void AppendRfc3339(std::string& out, std::int64_t ms);

}  // namespace zoki::server
