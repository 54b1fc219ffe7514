// The answers the server writes as text: the same bytes as the JSON documents would dump to, and
// times in RFC 3339.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <random>

#include <nlohmann/json.hpp>

#include "core/json_text.hpp"
#include "core/time_text.hpp"

namespace zoki::server {
namespace {

using nlohmann::json;

// Holds two text makers against a reference: Rfc3339 against gmtime_r with snprintf, and JsonText
// against nlohmann's dump of an equal document, byte for byte. The dump is compact and puts the
// Unicode replacement character where a string is not valid UTF-8, instead of throwing, so a
// broken name can be compared too.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// What the C library says of a time, as the text was first made.
std::string LibraryTime(std::int64_t ms) {
  // Right for times from 0 on only: division truncates toward zero, so -1 would give second 0 and
  // a remainder of -1.
  const auto t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return text;
}

TEST(AnswerText, TimesAsTheCLibraryWritesThem) {
  const std::int64_t day = 86'400'000;
  std::vector<std::int64_t> times = {0, 1, 999, 1000, day - 1, day, 951'782'400'000 /* 2000-02-29 */,
                                     4'107'542'400'000 /* 2100-03-01 */, 1'800'000'000'123, 253'402'300'799'999};
  // The fixed seed gives the same times on each run, so a failure can be repeated. The modulus is
  // one more than the last millisecond of the year 9999, which keeps the year to four digits.
  std::mt19937_64 random(3);
  for (int i = 0; i < 20000; ++i) times.push_back(static_cast<std::int64_t>(random() % 253'402'300'800'000));
  for (const std::int64_t ms : times) EXPECT_EQ(Rfc3339(ms), LibraryTime(ms)) << ms;
  EXPECT_EQ(Rfc3339(1'800'000'000'123), "2027-01-15T08:00:00.123Z");
}

TEST(AnswerText, SameBytesAsTheDocument) {
  const std::vector<std::string> names = {
      "Zoki", "", "q\"uote\\back", "tab\tnew\nline\r\b\f", std::string("nul\0x\x1f", 6), "ゾキ君", "bad\xff utf8",
      "<script>&", "\x7f"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    JsonText text;
    // nlohmann's objects are sorted by key, so the keys must be written in alphabetical order here
    // (at, entries, total; rank, username) for the bytes to match.
    text.Open('{').Key("at").Time(1'800'000'000'123).Key("entries").Open('[');
    text.Open('{').Key("rank").Int(-7).Key("username").String(name).Close('}');
    text.Open('{').Close('}').Null().Bool(true).Bool(false).Open('[').Close(']');
    // This total is 2^53 + 1, which a double cannot hold: passed through one, it would end in 992.
    text.Close(']').Key("total").Int(9'007'199'254'740'993).Close('}');
    const json doc = {{"at", "2027-01-15T08:00:00.123Z"},
                      {"entries", {{{"rank", -7}, {"username", name}}, json::object(), nullptr, true, false, json::array()}},
                      {"total", 9'007'199'254'740'993}};
    EXPECT_EQ(text.Take(), Dump(doc));
  }
  // Longer than the room made at first.
  JsonText text;
  json list = json::array();
  text.Open('[');
  // 500 strings of 40 letters, with quotes, commas and brackets, come to 21501 bytes.
  for (int i = 0; i < 500; ++i) {
    text.String(std::string(40, 'a' + i % 26));
    list.push_back(std::string(40, 'a' + i % 26));
  }
  text.Close(']');
  EXPECT_EQ(text.Take(), Dump(list));
}

}  // namespace
}  // namespace zoki::server
