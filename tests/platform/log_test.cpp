// The log writes one line per message, whatever the text it carries from outside.
#include "platform/log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zoki {
namespace {

// A control character is written as \x and two hex digits, so a line break becomes \x0a and the
// text after it stays on the same line.
TEST(LogTest, ControlCharactersInAMessageCannotStartALineOfTheirOwn) {
  struct Case {
    std::string message;
    std::string written;
  } cases[] = {
      {"prefs: loaded 3 entries", "prefs: loaded 3 entries"},
      {"cannot read /tmp/a\nzoki: error: forged", "cannot read /tmp/a\\x0azoki: error: forged"},
      {"x\r\tz", "x\\x0d\\x09z"},
      {"\x1b[2J", "\\x1b[2J"},
      {"del\x7f", "del\\x7f"},
      {"caf\xc3\xa9 \\x41", "caf\xc3\xa9 \\x41"},  // text, even \x in it, stays as it is
  };
  std::vector<std::string> lines;
  // The sink writes into a local vector, so the previous sink has to be back before this function
  // returns.
  const LogSink previous = SetLogSink([&](LogLevel, std::string_view m) { lines.emplace_back(m); });
  for (const Case& c : cases) LogWarning(c.message);
  SetLogSink(previous);
  // One line for each message, which also keeps the index below within cases.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], cases[i].written);
}

// Stricter than the log itself: quotes, backslashes and bytes above ASCII are escaped too, so the
// text cannot end its own quotation. 81 characters are cut to 80 and followed by "...".
TEST(LogTest, QuotedOutsideTextShowsOnlyPrintableAsciiAndIsCutShort) {
  struct Case {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"https://zoki.example/", "\"https://zoki.example/\""},
      {"", "\"\""},
      {"a\nzoki: info: b", "\"a\\x0azoki: info: b\""},
      {"say \"hi\" \\", "\"say \\x22hi\\x22 \\x5c\""},
      {"bad\xff\xfeunit", "\"bad\\xff\\xfeunit\""},
      {std::string(81, 'k'), "\"" + std::string(80, 'k') + "...\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteForLog(c.text), c.quoted);
}

}  // namespace
}  // namespace zoki
