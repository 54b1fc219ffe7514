// Base64: the page's plain encoder gives exactly what the desktop's (libsodium) gives.
#include "platform/web/form.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zoki::web {
namespace {

TEST(Base64, StandardAlphabetPaddedWithoutLineBreaksInBothEncoders) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff", "/w=="},
      {"\xfb\xef\xbe", "++++"},
      {std::string("\0\0\0", 3), "AAAA"},
      {all.substr(0, 60), "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Base64(c.bytes), c.text);
    EXPECT_EQ(PlainBase64(c.bytes), c.text);
  }
  // Every length up to a few hundred bytes, every byte value in every position of a group.
  std::uint32_t x = 12345;
  std::string bytes;
  for (int n = 0; n < 400; ++n) {
    EXPECT_EQ(PlainBase64(bytes), Base64(bytes)) << n << " bytes";
    x = x * 1664525u + 1013904223u;
    bytes += static_cast<char>(x >> 24);
  }
  EXPECT_EQ(PlainBase64(all + all), Base64(all + all));
}

}  // namespace
}  // namespace zoki::web
