/*
 * Turns `key = value` text into fields of a GameSettings. The table kEntries pairs each key with a
 * function that parses the text and stores it, and both sources go through that table: first the
 * settings file, line by line, then the environment. The environment comes second so that it wins
 * over the file. A bad line or variable is logged and passed over, and the rest still apply.
 */
#include "app/settings.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

#include "app/decimal.hpp"
#include "app/options.hpp"
#include "platform/log.hpp"
#include "platform/setting_line.hpp"
#include "platform/text.hpp"

namespace zoki {

namespace {

// Takes any text, the empty one included, and returns a bool only to fit the table's setters.
bool SetText(std::string& field, const std::string& v) {
  field = v;
  return true;
}
// Parses into a local first, so a refused value leaves the field as it was. The range test is
// written as a negation because NaN fails both comparisons and is refused too; 0 and 3600 pass,
// 3600.5 does not.
bool SetSeconds(double& field, const std::string& v) {
  double d = 0.0;
  if (!ParseDecimal(v, d) || !(d >= 0.0 && d <= 3600.0)) return false;
  field = d;
  return true;
}
using setting_line::SetFlag;
using setting_line::Trim;

// A comma-separated list; blanks around the entries and empty entries are dropped.
bool SetList(std::vector<std::string>& field, const std::string& v) {
  // A new list replaces the default or earlier one; nothing is appended to it.
  field.clear();
  std::size_t start = 0;
  // With "a,,b" (size 4) start goes 0, 2, 3, 5: "a" is kept, the empty entry dropped, and "b" ends
  // at 4 because min turns a missing comma into the size.
  while (start <= v.size()) {
    const std::size_t comma = std::min(v.find(',', start), v.size());
    std::string entry = Trim(v.substr(start, comma - start));
    if (!entry.empty()) field.push_back(std::move(entry));
    start = comma + 1;
  }
  return true;
}

struct Entry {
  const char* key;
  bool (*apply)(GameSettings&, const std::string&);
};

// One row is enough for a new setting: the file and the environment both look it up here. Keys
// must be unique, since the file lookup stops at the first match.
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
    {"share.upload_url", [](GameSettings& s, const std::string& v) { return SetText(s.shareUploadUrl, v); }},
    {"share.client_id", [](GameSettings& s, const std::string& v) { return SetText(s.shareClientId, v); }},
    {"share.hashtags", [](GameSettings& s, const std::string& v) { return SetList(s.shareHashtags, v); }},
    {"share.intent_url", [](GameSettings& s, const std::string& v) { return SetText(s.shareIntentUrl, v); }},
    {"backend.url", [](GameSettings& s, const std::string& v) { return SetText(s.backendUrl, v); }},
};

std::string EnvName(const char* key) { return setting_line::EnvName("ZOKI_", key); }

}  // namespace

bool ApplySettingLine(const std::string& raw, GameSettings& settings, std::string& error) {
  const setting_line::Line line = setting_line::Split(raw);
  // Leaves before the encoding check, so broken bytes in a line without a setting are not
  // reported.
  if (line.kind == setting_line::Line::kNothing) return true;
  // Every value ends up in text the game shows, logs or hands on; none may be broken text.
  if (!IsValidUtf8(raw)) {
    error = "the line is not valid UTF-8 text";
    return false;
  }
  if (line.kind == setting_line::Line::kNoEquals) {
    error = "expected key = value";
    return false;
  }
  const std::string& key = line.key;
  const std::string& value = line.value;
  // A matching key returns either way, so the code after the loop is reached only for a key that
  // no row has.
  for (const Entry& e : kEntries) {
    if (key == e.key) {
      if (e.apply(settings, value)) return true;
      error = QuoteForLog(value) + " is not a value " + key + " takes";
      return false;
    }
  }
  error = "unknown setting " + QuoteForLog(key);
  return false;
}

bool LoadSettings(const std::string& path, GameSettings& settings) {
  bool ok = true;
  if (!path.empty()) {
    std::ifstream in(path);
    if (const std::string problem = FileProblem(path); !in || !problem.empty()) {
      LogError("cannot read the settings file " + path + (problem.empty() ? "" : ": " + problem) +
               "; using the defaults");
      ok = false;
    } else {
      std::string line;
      int number = 0;
      while (std::getline(in, line)) {
        // Counted before the line is applied, so lines without a setting count too and the logged
        // number matches the file, starting at 1.
        ++number;
        std::string error;
        if (!ApplySettingLine(line, settings, error)) {
          LogWarning(path + ":" + std::to_string(number) + ": " + error + "; line skipped");
        }
      }
    }
  }
  // Walks the table, not the environment, so a variable that matches no key goes unnoticed. This
  // runs even when the file could not be read.
  for (const Entry& e : kEntries) {
    const char* v = std::getenv(EnvName(e.key).c_str());
    if (!v) continue;
    // The setters are called directly here, without ApplySettingLine, so the encoding has to be
    // checked again.
    if (!IsValidUtf8(v)) {
      LogWarning(EnvName(e.key) + " is not valid UTF-8 text; ignored");
    } else if (!e.apply(settings, v)) {
      // Names the variable and the key but not the value, because secrets may be handed over this
      // way.
      LogWarning(EnvName(e.key) + " holds a value " + e.key + " does not take; ignored");
    }
  }
  return ok;
}

}  // namespace zoki
