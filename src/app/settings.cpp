#include "app/settings.hpp"

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "platform/log.hpp"

namespace zoki {

namespace {

struct Entry {
  const char* key;
  std::string GameSettings::*field;
};

const Entry kEntries[] = {
    {"url.tavrin", &GameSettings::urlTavrin},   {"url.sorvel", &GameSettings::urlSorvel},
    {"url.fennic", &GameSettings::urlFennic},   {"url.lumdor", &GameSettings::urlLumdor},
    {"url.orvane", &GameSettings::urlOrvane},   {"url.privacy", &GameSettings::urlPrivacyPolicy},
    {"url.store", &GameSettings::urlStore},
};

std::string Trim(const std::string& s) {
  std::size_t a = 0;
  std::size_t b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

std::string EnvName(const char* key) {
  std::string name = "ZOKI_";
  for (const char* p = key; *p; ++p) name += *p == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  return name;
}

}  // namespace

bool ApplySettingLine(const std::string& raw, GameSettings& settings, std::string& error) {
  const std::string line = Trim(raw);
  if (line.empty() || line[0] == '#') return true;
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) {
    error = "expected key = value";
    return false;
  }
  const std::string key = Trim(line.substr(0, eq));
  const std::string value = Trim(line.substr(eq + 1));
  for (const Entry& e : kEntries) {
    if (key == e.key) {
      settings.*e.field = value;
      return true;
    }
  }
  error = "unknown setting \"" + key + "\"";
  return false;
}

bool LoadSettings(const std::string& path, GameSettings& settings) {
  bool ok = true;
  if (!path.empty()) {
    std::ifstream in(path);
    if (!in) {
      LogError("cannot read the settings file " + path + "; using the defaults");
      ok = false;
    } else {
      std::string line;
      int number = 0;
      while (std::getline(in, line)) {
        ++number;
        std::string error;
        if (!ApplySettingLine(line, settings, error)) {
          LogWarning(path + ":" + std::to_string(number) + ": " + error + "; line skipped");
        }
      }
    }
  }
  for (const Entry& e : kEntries) {
    if (const char* v = std::getenv(EnvName(e.key).c_str())) settings.*e.field = v;
  }
  return ok;
}

}  // namespace zoki
