/*
 * Appends JSON tokens to one growing buffer and places the commas itself. Each writer asks Room
 * for its worst case, writes through the returned pointer and tells Done where it ended. Calls
 * must follow document order, with Key before a value in an object, since neither nesting nor
 * matching brackets are checked.
 */
#include "core/json_text.hpp"

#include <charconv>
#include <cstring>

#include <nlohmann/json.hpp>

#include "core/time_text.hpp"

namespace zoki::server {

char* JsonText::Room(std::size_t most) {
  // The extra 1 is for the comma. Resizing may move the text, so a pointer from an earlier Room
  // call must not be used after this.
  if (used_ + most + 1 > text_.size()) text_.resize(std::max(text_.size() * 2, used_ + most + 1));
  char* at = text_.data() + used_;
  if (!first_) *at++ = ',';
  first_ = false;
  return at;
}

JsonText& JsonText::Open(char bracket) {
  char* at = Room(1);
  *at++ = bracket;
  Done(at);
  first_ = true;
  return *this;
}

JsonText& JsonText::Close(char bracket) {
  // Set before Room so that no comma precedes the bracket. Room then clears it, so a value after
  // the closed one gets its comma, as in [[1],2].
  first_ = true;
  char* at = Room(1);
  *at++ = bracket;
  Done(at);
  return *this;
}

JsonText& JsonText::Key(std::string_view key) {
  char* at = Room(key.size() + 3);
  *at++ = '"';
  std::memcpy(at, key.data(), key.size());
  at += key.size();
  *at++ = '"';
  *at++ = ':';
  Done(at);
  first_ = true;  // the value that follows takes no comma
  return *this;
}

JsonText& JsonText::String(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : value) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      // Text beyond ASCII: nlohmann's own writer checks the UTF-8 and replaces what is broken.
      const std::string text = nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      char* at = Room(text.size());
      std::memcpy(at, text.data(), text.size());
      Done(at + text.size());
      return *this;
    }
  }
  char* at = Room(2 + 6 * value.size());
  *at++ = '"';
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != '"' && c != '\\') {
      *at++ = ch;
      continue;
    }
    *at++ = '\\';
    switch (c) {
      case '"': *at++ = '"'; break;
      case '\\': *at++ = '\\'; break;
      case '\b': *at++ = 'b'; break;
      case '\f': *at++ = 'f'; break;
      case '\n': *at++ = 'n'; break;
      case '\r': *at++ = 'r'; break;
      case '\t': *at++ = 't'; break;
      default:
        *at++ = 'u';
        *at++ = '0';
        *at++ = '0';
        *at++ = kHex[c >> 4];
        *at++ = kHex[c & 0xF];
    }
  }
  *at++ = '"';
  Done(at);
  return *this;
}

JsonText& JsonText::Int(std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters.
  char* at = Room(20);
  Done(std::to_chars(at, at + 20, value).ptr);
  return *this;
}

JsonText& JsonText::Bool(bool value) {
  const std::string_view word = value ? "true" : "false";
  char* at = Room(word.size());
  std::memcpy(at, word.data(), word.size());
  Done(at + word.size());
  return *this;
}

JsonText& JsonText::Null() {
  char* at = Room(4);
  std::memcpy(at, "null", 4);
  Done(at + 4);
  return *this;
}

JsonText& JsonText::Time(std::int64_t ms) {
  char* at = Room(kMaxTimeText + 2);
  *at++ = '"';
  at += Rfc3339Into(ms, at);
  *at++ = '"';
  Done(at);
  return *this;
}

}  // namespace zoki::server
