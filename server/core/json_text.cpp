#include "core/json_text.hpp"

#include <charconv>

#include <nlohmann/json.hpp>

#include "core/time_text.hpp"

namespace zoki::server {

void JsonText::Comma() {
  if (!first_) text_ += ',';
  first_ = false;
}

JsonText& JsonText::Open(char bracket) {
  Comma();
  text_ += bracket;
  first_ = true;
  return *this;
}

JsonText& JsonText::Close(char bracket) {
  text_ += bracket;
  first_ = false;
  return *this;
}

JsonText& JsonText::Key(std::string_view key) {
  String(key);
  text_ += ':';
  first_ = true;  // the value that follows takes no comma
  return *this;
}

JsonText& JsonText::String(std::string_view value) {
  Comma();
  static constexpr char kHex[] = "0123456789abcdef";
  bool plain = true;
  for (const char c : value) {
    if (static_cast<unsigned char>(c) >= 0x80) plain = false;
  }
  if (!plain) {
    // Text beyond ASCII: nlohmann's own writer checks the UTF-8 and replaces what is broken.
    text_ += nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return *this;
  }
  text_ += '"';
  for (const char c : value) {
    switch (c) {
      case '"': text_ += "\\\""; break;
      case '\\': text_ += "\\\\"; break;
      case '\b': text_ += "\\b"; break;
      case '\f': text_ += "\\f"; break;
      case '\n': text_ += "\\n"; break;
      case '\r': text_ += "\\r"; break;
      case '\t': text_ += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          text_ += "\\u00";
          text_ += kHex[(c >> 4) & 0xF];
          text_ += kHex[c & 0xF];
        } else {
          text_ += c;
        }
    }
  }
  text_ += '"';
  return *this;
}

JsonText& JsonText::Int(std::int64_t value) {
  Comma();
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  text_.append(digits, static_cast<std::size_t>(end - digits));
  return *this;
}

JsonText& JsonText::Bool(bool value) {
  Comma();
  text_ += value ? "true" : "false";
  return *this;
}

JsonText& JsonText::Null() {
  Comma();
  text_ += "null";
  return *this;
}

JsonText& JsonText::Time(std::int64_t ms) {
  Comma();
  text_ += '"';
  AppendRfc3339(text_, ms);
  text_ += '"';
  return *this;
}

}  // namespace zoki::server
