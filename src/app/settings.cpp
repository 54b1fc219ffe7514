#include "app/settings.hpp"

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "platform/log.hpp"

namespace zoki {

namespace {

bool SetText(std::string& field, const std::string& v) {
  field = v;
  return true;
}
bool SetSeconds(double& field, const std::string& v) {
  char* end = nullptr;
  const double d = std::strtod(v.c_str(), &end);
  if (v.empty() || !end || *end != '\0' || !(d >= 0.0 && d <= 3600.0)) return false;
  field = d;
  return true;
}
bool SetFlag(bool& field, const std::string& v) {
  if (v == "true" || v == "on" || v == "1") field = true;
  else if (v == "false" || v == "off" || v == "0") field = false;
  else return false;
  return true;
}

struct Entry {
  const char* key;
  bool (*apply)(GameSettings&, const std::string&);
};

const Entry kEntries[] = {
    {"url.tavrin", [](GameSettings& s, const std::string& v) { return SetText(s.urlTavrin, v); }},
    {"url.sorvel", [](GameSettings& s, const std::string& v) { return SetText(s.urlSorvel, v); }},
    {"url.fennic", [](GameSettings& s, const std::string& v) { return SetText(s.urlFennic, v); }},
    {"url.lumdor", [](GameSettings& s, const std::string& v) { return SetText(s.urlLumdor, v); }},
    {"url.orvane", [](GameSettings& s, const std::string& v) { return SetText(s.urlOrvane, v); }},
    {"url.privacy", [](GameSettings& s, const std::string& v) { return SetText(s.urlPrivacyPolicy, v); }},
    {"url.store", [](GameSettings& s, const std::string& v) { return SetText(s.urlStore, v); }},
    {"ads.enabled", [](GameSettings& s, const std::string& v) { return SetFlag(s.adsEnabled, v); }},
    {"ads.interstitial_unit", [](GameSettings& s, const std::string& v) { return SetText(s.interstitialUnit, v); }},
    {"ads.rewarded_unit", [](GameSettings& s, const std::string& v) { return SetText(s.rewardedUnit, v); }},
    {"ads.delay", [](GameSettings& s, const std::string& v) { return SetSeconds(s.adDelay, v); }},
    {"ads.countdown", [](GameSettings& s, const std::string& v) { return SetSeconds(s.adCountdown, v); }},
    {"backend.url", [](GameSettings& s, const std::string& v) { return SetText(s.backendUrl, v); }},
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
      if (e.apply(settings, value)) return true;
      error = "\"" + value + "\" is not a value " + key + " takes";
      return false;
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
    if (const char* v = std::getenv(EnvName(e.key).c_str()); v && !e.apply(settings, v)) {
      LogWarning(EnvName(e.key) + " holds a value " + e.key + " does not take; ignored");
    }
  }
  return ok;
}

}  // namespace zoki
