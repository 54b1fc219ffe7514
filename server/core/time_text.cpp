/*
 * Turns a count of milliseconds since 1970 into UTC text. Rfc3339Into does the work in a buffer
 * owned by the caller and returns the length, and Rfc3339 wraps it for callers that want a string.
 * Times up to the end of 9999 are worked out with integer arithmetic; others go through gmtime_r
 * and snprintf.
 */
#include "core/time_text.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace zoki::server {

namespace {

// Years 1970 to 9999, the times the server makes, are written from the day count directly:
// gmtime_r takes the time-zone lock of the C library on every call.
constexpr std::int64_t kLastFastMs = 253402300799999;  // 9999-12-31T23:59:59.999Z

// `value` must be below 100, or the first character runs past '9'.
void Two(char* at, unsigned value) {
  at[0] = static_cast<char>('0' + value / 10);
  at[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

std::size_t Rfc3339Into(std::int64_t ms, char* out) {
  if (ms < 0 || ms > kLastFastMs) {
    std::int64_t seconds = ms / 1000;
    std::int64_t millis = ms % 1000;
    // Division rounds toward zero, so -1 ms gives second 0 and millis -1; this makes it second -1
    // and millis 999.
    if (millis < 0) {
      millis += 1000;
      --seconds;
    }
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    const int n = std::snprintf(out, kMaxTimeText, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
    // snprintf returns the length it wanted, which can exceed what fitted in the buffer.
    return n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), kMaxTimeText - 1);
  }
  const auto seconds = static_cast<std::uint64_t>(ms / 1000);
  const auto millis = static_cast<unsigned>(ms % 1000);
  const auto days = static_cast<std::uint32_t>(seconds / 86400);
  const auto daySeconds = static_cast<unsigned>(seconds % 86400);
  // The civil date of a day count (proleptic Gregorian), in eras of 400 years from 0000-03-01.
  const std::uint32_t z = days + 719468;
  // Day 0 gives z 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, hence 1 January 1970.
  const std::uint32_t era = z / 146097;
  const std::uint32_t doe = z - era * 146097;
  const std::uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::uint32_t mp = (5 * doy + 2) / 153;
  const std::uint32_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::uint32_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::uint32_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  // No terminating zero is written, so callers must use the returned length.
  std::memcpy(out, "0000-00-00T00:00:00.000Z", 24);
  Two(out, year / 100);
  Two(out + 2, year % 100);
  Two(out + 5, month);
  Two(out + 8, day);
  Two(out + 11, daySeconds / 3600);
  Two(out + 14, daySeconds / 60 % 60);
  Two(out + 17, daySeconds % 60);
  out[20] = static_cast<char>('0' + millis / 100);
  Two(out + 21, millis % 100);
  return 24;
}

std::string Rfc3339(std::int64_t ms) {
  char text[kMaxTimeText];
  return std::string(text, Rfc3339Into(ms, text));
}

}  // namespace zoki::server
