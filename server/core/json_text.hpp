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
  JsonText() { text_.resize(512); }
  /// `{` or `[`, and the matching close.
  JsonText& Open(char bracket);
  JsonText& Close(char bracket);
  /// The key of the next value within an object: plain ASCII that needs no escape.
  JsonText& Key(std::string_view key);
  JsonText& String(std::string_view value);
  JsonText& Int(std::int64_t value);
  JsonText& Bool(bool value);
  JsonText& Null();
  /// A time as RFC 3339 text.
  JsonText& Time(std::int64_t ms);
  std::string Take() {
    text_.resize(used_);
    used_ = 0;
    return std::move(text_);
  }

 private:
  /// Room for `most` more characters, after the comma the next value needs; returns where to
  /// write. Done() says where the writing ended.
  char* Room(std::size_t most);
  void Done(char* end) { used_ = static_cast<std::size_t>(end - text_.data()); }

  std::string text_;  // sized ahead; the first used_ characters are the text
  std::size_t used_ = 0;
  bool first_ = true;  // nothing yet at this level
};

}  // namespace zoki::server
