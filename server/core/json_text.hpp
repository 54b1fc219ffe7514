// Writing the API's most frequent answers straight into text, without building a JSON document
// first. The text is what nlohmann::json's dump() gives for the same document: no spaces, keys
// in sorted order, strings escaped the same way (invalid UTF-8 replaced by U+FFFD).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zoki::server {

class JsonText {
 public:
  JsonText() { text_.reserve(256); }
  /// `{` or `[`, and the matching close.
  JsonText& Open(char bracket);
  JsonText& Close(char bracket);
  /// The key of the next value within an object.
  JsonText& Key(std::string_view key);
  JsonText& String(std::string_view value);
  JsonText& Int(std::int64_t value);
  JsonText& Bool(bool value);
  JsonText& Null();
  /// A time as RFC 3339 text.
  JsonText& Time(std::int64_t ms);
  std::string Take() { return std::move(text_); }

 private:
  void Comma();
  std::string text_;
  bool first_ = true;  // nothing yet at this level
};

}  // namespace zoki::server
