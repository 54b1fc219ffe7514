// Feeds arbitrary bytes to the preference file parser, the code every start-up runs on a file
// that may be damaged. Beyond "no crash", it checks the round trip: whatever parses must format
// to a file that parses back to the same entries, bit for bit, and formats the same again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/storage/pref_store.hpp"

namespace {

bool SameEntries(const zoki::PrefStore::EntryMap& a, const zoki::PrefStore::EntryMap& b) {
  if (a.size() != b.size()) return false;
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    if (ia->first != ib->first || ia->second.type != ib->second.type || ia->second.i != ib->second.i) return false;
    if (std::memcmp(&ia->second.f, &ib->second.f, sizeof(float)) != 0) return false;
  }
  return true;
}

// Parses one text and checks the promises above; aborts on a broken one.
void Check(std::string_view text) {
  zoki::PrefStore::EntryMap entries;
  std::string error;
  if (!zoki::ParsePrefs(text, entries, error)) {
    if (!entries.empty() || error.empty()) std::abort();  // a failure must say why and give nothing
    return;
  }
  const std::string formatted = zoki::FormatPrefs(entries);
  zoki::PrefStore::EntryMap again;
  if (!zoki::ParsePrefs(formatted, again, error)) std::abort();
  if (!SameEntries(entries, again)) std::abort();
  if (zoki::FormatPrefs(again) != formatted) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(text);
  // Random bytes almost never carry a matching checksum, so also read the input as the lines
  // before the end line and add a correct one: that reaches the header and entry parsing.
  if (!text.empty() && text.back() == '\n') {
    std::size_t lines = 0;
    for (const char c : text) lines += c == '\n' ? 1u : 0u;
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08lx", static_cast<unsigned long>(zoki::PrefsCrc32(text)));
    Check(std::string(text) + "end " + std::to_string(lines - 1) + " " + crc + "\n");
  }
  return 0;
}
