/*
 * Cuts the embedded bytes into lines, drops comments and short entries, and keeps the rest as a
 * lower-case set. Text looked up in the set needs the same A to Z folding, or "Password" would
 * miss "password".
 */
#include "core/common_passwords.hpp"

#include <cstddef>
#include <string_view>

#include "core/validate.hpp"

namespace zoki::server {

namespace {

// The list file's bytes, as the build found them.
constexpr unsigned char kListBytes[] = {
#include "common_passwords.inc"
};

}  // namespace

const std::unordered_set<std::string>& CommonPasswords() {
  // The language runs this initializer once, even when several threads make the first call
  // together.
  static const std::unordered_set<std::string> list = [] {
    std::unordered_set<std::string> entries;
    const std::string_view all(reinterpret_cast<const char*>(kListBytes), sizeof kListBytes);
    std::size_t start = 0;
    while (start < all.size()) {
      std::size_t end = all.find('\n', start);
      if (end == std::string_view::npos) end = all.size();
      std::string_view line = all.substr(start, end - start);
      // A last line without a newline ends at all.size(), so start moves past it and the loop
      // stops.
      start = end + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.rfind("#!", 0) == 0) continue;  // the list's own comment lines
      // Length counts code points, not bytes; a line that gives no count is dropped too.
      const std::optional<int> length = CountCodePoints(line);
      if (!length || *length < kMinPasswordLength) continue;
      std::string folded(line);
      for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      entries.insert(std::move(folded));
    }
    return entries;
  }();
  return list;
}

}  // namespace zoki::server
