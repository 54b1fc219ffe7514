// The `key = value` lines of the game's and the server's settings files, and the environment
// names that override them. Header-only, so that the server's core links nothing of the game.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace zoki::setting_line {

/// The text without blanks at either end.
inline std::string Trim(std::string_view s) {
  std::size_t a = 0;
  std::size_t b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

/// One line of a settings file: nothing to do (blank or a `#` comment), a key and its value
/// (each trimmed), or a line without `=`.
struct Line {
  enum Kind { kNothing, kEntry, kNoEquals } kind = kNothing;
  std::string key;
  std::string value;
};

inline Line Split(std::string_view raw) {
  const std::string line = Trim(raw);
  if (line.empty() || line[0] == '#') return {};
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return {Line::kNoEquals, {}, {}};
  return {Line::kEntry, Trim(std::string_view(line).substr(0, eq)), Trim(std::string_view(line).substr(eq + 1))};
}

/// true/on/1 and false/off/0; false for anything else, with the flag untouched.
inline bool SetFlag(bool& field, const std::string& v) {
  if (v == "true" || v == "on" || v == "1") field = true;
  else if (v == "false" || v == "off" || v == "0") field = false;
  else return false;
  return true;
}

/// The environment variable that overrides a key: the prefix, then the key in capitals with its
/// dots as underscores ("ZOKI_" and "ads.delay" give ZOKI_ADS_DELAY).
inline std::string EnvName(std::string_view prefix, std::string_view key) {
  std::string name(prefix);
  for (char c : key) name += c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace zoki::setting_line
