#include "core/time_text.hpp"

#include <cstdio>
#include <ctime>

namespace zoki::server {

namespace {

// Years 1970 to 9999, the times the server makes, are written from the day count directly:
// gmtime_r takes the time-zone lock of the C library on every call.
constexpr std::int64_t kLastFastMs = 253402300799999;  // 9999-12-31T23:59:59.999Z

void Digits(char* at, int value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

void AppendRfc3339(std::string& out, std::int64_t ms) {
  if (ms < 0 || ms > kLastFastMs) {
    out += Rfc3339(ms);
    return;
  }
  const std::int64_t seconds = ms / 1000;
  const int millis = static_cast<int>(ms % 1000);
  const std::int64_t days = seconds / 86400;
  const int daySeconds = static_cast<int>(seconds % 86400);
  // The civil date of a day count (proleptic Gregorian), in eras of 400 years from 0000-03-01.
  const std::int64_t z = days + 719468;
  const std::int64_t era = z / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const auto day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const auto year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0));
  char text[] = "0000-00-00T00:00:00.000Z";
  Digits(text, year, 4);
  Digits(text + 5, month, 2);
  Digits(text + 8, day, 2);
  Digits(text + 11, daySeconds / 3600, 2);
  Digits(text + 14, daySeconds / 60 % 60, 2);
  Digits(text + 17, daySeconds % 60, 2);
  Digits(text + 20, millis, 3);
  out.append(text, sizeof text - 1);
}

std::string Rfc3339(std::int64_t ms) {
  if (ms >= 0 && ms <= kLastFastMs) {
    std::string out;
    AppendRfc3339(out, ms);
    return out;
  }
  std::int64_t seconds = ms / 1000;
  std::int64_t millis = ms % 1000;
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
  return text;
}

}  // namespace zoki::server
