#include "platform/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zoki {
namespace {

TEST(TextTest, OnlyWellFormedUtf8IsValid) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"ca-app-pub-3940256099942544/1033173712", true},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", true},  // 2-, 3- and 4-byte forms
      {"\xef\xbf\xbf\xf4\x8f\xbf\xbf", true},               // U+FFFF, U+10FFFF
      {std::string("nul\0inside", 10), true},
      {"bad\xff\xfeunit", false},
      {"\x80", false},                  // a continuation byte alone
      {"\xc3", false},                  // cut short
      {"\xe2\x82", false},
      {"\xc3\x28", false},              // the second byte is no continuation
      {"\xc0\xaf", false},              // overlong '/'
      {"\xe0\x80\xaf", false},
      {"\xf0\x80\x80\xaf", false},
      {"\xed\xa0\x80", false},          // a surrogate
      {"\xf4\x90\x80\x80", false},      // above U+10FFFF
      {"\xf8\x88\x80\x80\x80", false},  // five-byte forms do not exist
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << ::testing::PrintToString(c.text);
}

}  // namespace
}  // namespace zoki
