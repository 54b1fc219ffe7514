/*
 * Fills ServerSettings from text. Entries is the one table that ties a key to the field it sets
 * and the check its value must pass; file lines, environment variables and the list of keys all
 * work from it. LoadServerSettings applies the file first and the environment second, so the
 * environment wins, and it collects problems instead of stopping at the first. The setters report
 * a refused value by returning false, and the callers turn that into a message.
 */
#include "core/settings.hpp"

#include <sched.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "platform/setting_line.hpp"

namespace zoki::server {

namespace {

// Takes any text, so the keys that use it are never refused at this stage.
bool SetText(std::string& field, const std::string& v) {
  field = v;
  return true;
}
using setting_line::SetFlag;
template <class Int>
bool SetWhole(Int& field, const std::string& v, long long min, long long max) {
  // Eighteen digits always fit in a long long, so the loop cannot overflow. A sign is not a digit,
  // so "-1" and "+1" are both refused.
  if (v.empty() || v.size() > 18) return false;
  long long n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < min || n > max) return false;
  // The cast does not check whether the number fits Int. The max given in the table must therefore
  // lie within the field's type.
  field = static_cast<Int>(n);
  return true;
}
bool SetSeconds(double& field, const std::string& v) {
  char* end = nullptr;
  const double d = std::strtod(v.c_str(), &end);
  // The whole text must be used up, so "10s" fails at the 's'. The range is written as a negated
  // "inside" test so that NaN, for which every comparison is false, is refused too. The upper
  // bound is one day, and zero is not allowed.
  if (v.empty() || !end || *end != '\0' || !(d > 0.0 && d <= 86400.0)) return false;
  field = d;
  return true;
}
bool SetKey(std::string& field, const std::string& v) {
  // An empty value is accepted and clears the key; otherwise the length must be exactly 64. Hex
  // digits of either case pass and are stored as written.
  if (!v.empty() && v.size() != 64) return false;
  for (char c : v) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  field = v;
  return true;
}

// A comma-separated list of ids: each of printable ASCII without spaces or commas.
bool SetIds(std::vector<std::string>& field, const std::string& v) {
  // The ids are gathered here first, so a bad one further on leaves the field as it was.
  std::vector<std::string> ids;
  std::size_t start = 0;
  // The comparison includes v.size() so that the text after the last comma is handled too. For
  // "ab, cd" the first pass ends at 2 and stores "ab"; the second starts at 3, ends at 6 and
  // stores "cd"; start is then 7 and the loop ends.
  while (start <= v.size()) {
    const std::size_t comma = std::min(v.find(',', start), v.size());
    std::size_t a = start;
    std::size_t b = comma;
    while (a < b && v[a] == ' ') ++a;
    while (b > a && v[b - 1] == ' ') --b;
    // Blank items are dropped, so "a,,b" gives two ids and an empty value gives an empty list.
    if (b > a) {
      for (std::size_t i = a; i < b; ++i) {
        // Bytes from 0x80 up are refused whether char is signed or not: they are either negative,
        // and so below the space, or greater than '~'.
        if (v[i] <= ' ' || v[i] > '~') return false;
      }
      ids.push_back(v.substr(a, b - a));
    }
    start = comma + 1;
  }
  field = std::move(ids);
  return true;
}
// An http or https address of a host, without a path, query or characters that need escaping
// in a page (it goes into links and the picture pages).
bool SetBaseUrl(std::string& field, const std::string& v) {
  if (v.empty()) {
    field.clear();
    return true;
  }
  const std::size_t scheme = v.rfind("https://", 0) == 0 ? 8 : v.rfind("http://", 0) == 0 ? 7 : 0;
  if (scheme == 0 || v.size() == scheme) return false;
  // Trailing slashes are cut from a copy, never into the scheme's own two, and the field is
  // written only once every character has passed.
  std::string trimmed = v;
  while (trimmed.size() > scheme && trimmed.back() == '/') trimmed.pop_back();
  for (std::size_t i = scheme; i < trimmed.size(); ++i) {
    const char c = trimmed[i];
    const bool fine = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' ||
                      c == ']' || c == '_' || c == '/';
    if (!fine) return false;
  }
  field = trimmed;
  return true;
}

using Apply = std::function<bool(ServerSettings&, const std::string&)>;
// One setting: its key as written in the file, and the function that checks a value and stores it.
// Apply returns false when it refuses the value.
struct Entry {
  const char* key;
  Apply apply;
};

const std::vector<Entry>& Entries() {
  // Built once, on the first call, and shared from then on. An entry added here is at once known
  // to the file, the environment and ServerSettingKeys, which returns the keys in this order. The
  // two numbers given to SetWhole are the smallest and largest value allowed, both included; 86400
  // * 30 is thirty days in seconds.
  static const std::vector<Entry> entries = {
      {"listen", [](ServerSettings& s, const std::string& v) { return SetText(s.http.listen, v); }},
      {"db", [](ServerSettings& s, const std::string& v) { return SetText(s.db, v); }},
      {"db.connections", [](ServerSettings& s, const std::string& v) { return SetWhole(s.dbConnections, v, 1, 256); }},
      {"trust_proxy", [](ServerSettings& s, const std::string& v) { return SetFlag(s.http.trustProxy, v); }},
      {"threads", [](ServerSettings& s, const std::string& v) { return SetWhole(s.http.threads, v, 0, 256); }},
      {"http.max_body", [](ServerSettings& s, const std::string& v) { return SetWhole(s.http.maxBody, v, 64, 1ll << 30); }},
      {"http.max_record_body", [](ServerSettings& s, const std::string& v) { return SetWhole(s.http.maxRecordBody, v, 64, 1ll << 30); }},
      {"http.max_header", [](ServerSettings& s, const std::string& v) { return SetWhole(s.http.maxHeader, v, 256, 1ll << 20); }},
      {"http.request_timeout", [](ServerSettings& s, const std::string& v) { return SetSeconds(s.http.requestTimeout, v); }},
      {"http.idle_timeout", [](ServerSettings& s, const std::string& v) { return SetSeconds(s.http.idleTimeout, v); }},
      {"http.drain_timeout", [](ServerSettings& s, const std::string& v) { return SetSeconds(s.http.drainTimeout, v); }},
      {"http.max_connections", [](ServerSettings& s, const std::string& v) { return SetWhole(s.http.maxConnections, v, 1, 1000000); }},
      {"log.requests", [](ServerSettings& s, const std::string& v) { return SetFlag(s.http.logRequests, v); }},
      {"hash.threads", [](ServerSettings& s, const std::string& v) { return SetWhole(s.service.hashThreads, v, 0, 256); }},
      {"hash.opslimit", [](ServerSettings& s, const std::string& v) { return SetWhole(s.service.hashOpsLimit, v, 1, 1000); }},
      {"hash.memlimit", [](ServerSettings& s, const std::string& v) { return SetWhole(s.service.hashMemLimit, v, 8192, 1ll << 32); }},
      {"token.days", [](ServerSettings& s, const std::string& v) { return SetWhole(s.service.tokenDays, v, 1, 3650); }},
      {"token.key", [](ServerSettings& s, const std::string& v) { return SetKey(s.service.tokenKey, v); }},
      {"limit.login_failures", [](ServerSettings& s, const std::string& v) { return SetWhole(s.service.limits.loginFailures, v, 1, 1000000); }},
      {"limit.login_failure_window", [](ServerSettings& s, const std::string& v) { return SetWhole(s.service.limits.loginFailureWindow, v, 1, 86400 * 30); }},
      {"limit.auth_per_address", [](ServerSettings& s, const std::string& v) { return SetWhole(s.service.limits.authPerAddress, v, 1, 1000000); }},
      {"limit.auth_window", [](ServerSettings& s, const std::string& v) { return SetWhole(s.service.limits.authWindow, v, 1, 86400 * 30); }},
      {"limit.records_per_address", [](ServerSettings& s, const std::string& v) { return SetWhole(s.service.limits.recordsPerAddress, v, 1, 1000000); }},
      {"limit.records_window", [](ServerSettings& s, const std::string& v) { return SetWhole(s.service.limits.recordsWindow, v, 1, 86400 * 30); }},
      {"replay.required", [](ServerSettings& s, const std::string& v) { return SetFlag(s.service.replays.required, v); }},
      {"replay.max_frames", [](ServerSettings& s, const std::string& v) { return SetWhole(s.service.replays.maxFrames, v, 1, 1ll << 26); }},
      {"image.client_ids", [](ServerSettings& s, const std::string& v) { return SetIds(s.service.images.clientIds, v); }},
      {"image.base_url", [](ServerSettings& s, const std::string& v) { return SetBaseUrl(s.service.images.baseUrl, v); }},
      {"image.max_bytes", [](ServerSettings& s, const std::string& v) { return SetWhole(s.service.images.maxBytes, v, 1024, 64ll << 20); }},
      {"image.max_side", [](ServerSettings& s, const std::string& v) { return SetWhole(s.service.images.maxSide, v, 16, 16384); }},
      {"image.uploads_at_once", [](ServerSettings& s, const std::string& v) { return SetWhole(s.service.images.uploadsAtOnce, v, 1, 10000); }},
      {"limit.images_per_address", [](ServerSettings& s, const std::string& v) { return SetWhole(s.service.images.perAddress, v, 1, 1000000); }},
      {"limit.images_window", [](ServerSettings& s, const std::string& v) { return SetWhole(s.service.images.addressWindow, v, 1, 86400 * 30); }},
      {"limit.images_per_client", [](ServerSettings& s, const std::string& v) { return SetWhole(s.service.images.perClient, v, 1, 100000000); }},
      {"limit.images_client_window", [](ServerSettings& s, const std::string& v) { return SetWhole(s.service.images.clientWindow, v, 1, 86400 * 30); }},
  };
  return entries;
}

std::string EnvName(const char* key) { return setting_line::EnvName("ZOKI_SERVER_", key); }

}  // namespace

bool ApplyServerSetting(const std::string& raw, ServerSettings& settings, std::string& error) {
  const setting_line::Line line = setting_line::Split(raw);
  // A line with nothing to set counts as success, and error is left untouched.
  if (line.kind == setting_line::Line::kNothing) return true;
  if (line.kind == setting_line::Line::kNoEquals) {
    error = "expected key = value";
    return false;
  }
  const std::string& key = line.key;
  const std::string& value = line.value;
  for (const Entry& e : Entries()) {
    // Keys are compared exactly, so one in another case ends as an unknown setting.
    if (key != e.key) continue;
    if (e.apply(settings, value)) return true;
    // The value itself may be a secret (a key, a database password): never repeat it.
    error = "not a value " + key + " takes";
    return false;
  }
  error = "unknown setting \"" + key + "\"";
  return false;
}

// A refused line or variable adds a message but does not change the result; only a file that
// cannot be opened makes it false. Even then the environment is still applied. An empty path means
// no file and is no problem.
bool LoadServerSettings(const std::string& path, ServerSettings& settings, std::vector<std::string>& problems) {
  bool ok = true;
  if (!path.empty()) {
    std::ifstream in(path);
    if (!in) {
      problems.push_back("cannot read the settings file " + path);
      ok = false;
    } else {
      std::string line;
      int number = 0;
      while (std::getline(in, line)) {
        // Counted before the line is applied, so messages number lines from 1, blank ones and
        // comments included.
        ++number;
        std::string error;
        if (!ApplyServerSetting(line, settings, error)) {
          problems.push_back(path + ":" + std::to_string(number) + ": " + error + "; line skipped");
        }
      }
    }
  }
  // Walks the table and not the environment, so a variable with the prefix that matches no key
  // goes unnoticed, while an unknown key in the file is reported.
  for (const Entry& e : Entries()) {
    const std::string name = EnvName(e.key);
    // A variable that is set but empty still counts as given: a whole number then fails its check
    // and is reported. The message names the variable and the key but leaves out the value, which
    // may be a secret.
    if (const char* v = std::getenv(name.c_str()); v && !e.apply(settings, v)) {
      problems.push_back(name + " holds a value " + e.key + " does not take; ignored");
    }
  }
  return ok;
}

std::vector<std::string> ServerSettingKeys() {
  std::vector<std::string> keys;
  for (const Entry& e : Entries()) keys.emplace_back(e.key);
  return keys;
}

// Counts the cores in the affinity mask, not those of the machine: a process pinned to 2 cores of
// 8 gets 2.
int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The 0 means the calling thread. The call fails when the kernel's mask is larger than
  // cpu_set_t, and the answer is then 1, so callers can use the result as a thread count without
  // testing for zero.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  return 1;
}

}  // namespace zoki::server
