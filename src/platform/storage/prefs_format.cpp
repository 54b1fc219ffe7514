/*
 * Turns a map of entries into one checksummed text and back. FormatPrefs writes the header, the
 * entries, then an end line over all of it. ParsePrefs works from the outside in: size, header
 * name and last newline, then the end line and checksum, and only then the entries, so a flipped
 * byte in an entry shows up as a checksum mismatch. The number helpers pair a writer with a strict
 * reader, which has to accept what the writer produces for valid values.
 */
#include "platform/storage/prefs_format.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/log.hpp"

namespace zoki {
namespace {

constexpr std::string_view kHeader = "zoki-prefs 1";
// The start of kHeader without the version number, which lets ParsePrefs tell another version from
// a foreign file. Keep the two in step.
constexpr std::string_view kHeaderName = "zoki-prefs ";
constexpr std::string_view kEndWord = "end ";

// ---- checksum ---------------------------------------------------------------------------

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // One step per bit of the index, low bit first. For n = 128, seven shifts bring the set bit
    // down to 1 and the eighth step gives 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// ---- numbers ----------------------------------------------------------------------------

bool SameBits(float a, float b) {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

// snprintf and strtof use the C locale's decimal point. The game never changes the locale, but
// a file must read the same under any, so the text always uses '.' and we translate at the edge.
std::string_view LocaleDecimalPoint() {
  const std::lconv* conv = std::localeconv();
  // An empty decimal point must not get through: ReplaceAll would find the empty string at every
  // position and never finish.
  if (conv == nullptr || conv->decimal_point == nullptr || conv->decimal_point[0] == '\0') return ".";
  return conv->decimal_point;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  if (from == to) return text;
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // replaced again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A decimal float as the file holds it: digits, sign, '.', exponent. No spaces, no "inf"/"nan",
// no hex; the result must be finite (subnormals are fine).
bool ParseFloat(std::string_view token, float& out) {
  if (token.empty() || token.size() > 64) return false;
  bool hasDigit = false;
  for (const char c : token) {
    if (c >= '0' && c <= '9') {
      hasDigit = true;
    } else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') {
      // Needed because strtof on its own skips leading spaces and accepts "inf", "nan" and hex.
      return false;
    }
  }
  if (!hasDigit) return false;
  const std::string text = ReplaceAll(std::string(token), ".", LocaleDecimalPoint());
  char* end = nullptr;
  errno = 0;
  const float value = std::strtof(text.c_str(), &end);
  // strtof stops at the first character it cannot use, so "1.5.2" is read as 1.5 with ".2" left
  // over and is refused here.
  if (end != text.c_str() + text.size()) return false;
  if (!std::isfinite(value)) return false;  // overflow comes back as infinity
  out = value;
  return true;
}

// The shortest "%g" form that reads back as the same bits; nine digits always do for a float.
std::string FormatFloat(float value) {
  std::string text;
  // 0.3f stops at precision 1 with "0.3"; a float third needs precision 8, "0.33333334". Reading
  // back through ParseFloat also proves that the loader will accept the text.
  for (int precision = 1; precision <= 9; ++precision) {
    std::array<char, 48> buf{};
    std::snprintf(buf.data(), buf.size(), "%.*g", precision, static_cast<double>(value));
    text = ReplaceAll(buf.data(), LocaleDecimalPoint(), ".");
    float back = 0.0f;
    if (ParseFloat(text, back) && SameBits(back, value)) break;
  }
  return text;
}

bool ParseInt(std::string_view token, std::int32_t& out) {
  if (token.empty()) return false;
  std::int32_t value = 0;
  // from_chars takes no leading space or '+' and reports overflow, so "2147483648" is refused; the
  // end check refuses "12x".
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (ec != std::errc() || end != token.data() + token.size()) return false;
  out = value;
  return true;
}

template <typename T>
std::string FormatInt(T value) {
  std::array<char, 24> buf{};
  const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  (void)ec;  // 24 characters hold any 64-bit number
  return std::string(buf.data(), end);
}

bool ParseHex32(std::string_view token, std::uint32_t& out) {
  // Exactly the form FormatHex32 writes: eight lowercase digits. They fill the 32 bits, so the
  // shift below never pushes a digit out.
  if (token.size() != 8) return false;
  std::uint32_t value = 0;
  for (const char c : token) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else {
      return false;
    }
    value = (value << 4) | digit;
  }
  out = value;
  return true;
}

std::string FormatHex32(std::uint32_t value) {
  std::array<char, 9> buf{};
  // The zero padding matters, as ParseHex32 refuses shorter text: 0x1a2b becomes "00001a2b".
  std::snprintf(buf.data(), buf.size(), "%08lx", static_cast<unsigned long>(value));
  return std::string(buf.data(), 8);
}

bool ParseEntryLine(std::string_view line, std::string& key, PrefEntry& entry, std::string& what) {
  const std::size_t firstSpace = line.find(' ');
  // A missing first space is passed on as npos, so the one check below covers lines with no space
  // and with one.
  const std::size_t secondSpace = firstSpace == std::string_view::npos ? firstSpace : line.find(' ', firstSpace + 1);
  if (secondSpace == std::string_view::npos) {
    what = "expected \"<type> <key> <value>\"";
    return false;
  }
  const std::string_view type = line.substr(0, firstSpace);
  const std::string_view keyText = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  // Takes the rest of the line, further spaces included: "int a 5 6" gives the value "5 6", which
  // ParseInt refuses.
  const std::string_view value = line.substr(secondSpace + 1);
  if (!IsValidPrefKey(keyText)) {
    what = "bad key";
    return false;
  }
  if (type == "int") {
    entry = {PrefType::Int, 0, 0.0f};
    if (!ParseInt(value, entry.i)) {
      what = "bad int value for " + std::string(keyText);
      return false;
    }
  } else if (type == "float") {
    entry = {PrefType::Float, 0, 0.0f};
    if (!ParseFloat(value, entry.f)) {
      what = "bad float value for " + std::string(keyText);
      return false;
    }
  } else {
    what = "unknown type (expected int or float)";
    return false;
  }
  key = keyText;
  return true;
}

}  // namespace

bool IsValidPrefKey(std::string_view key) {
  if (key.empty() || key.size() > kPrefKeyMaxLength) return false;
  for (const char c : key) {
    // Space and newline must stay out of this set, since they separate the fields and lines of the
    // file. The explicit ranges give the same answer under any locale.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::uint32_t PrefsCrc32(std::string_view bytes) {
  // Starting from all ones makes leading zero bytes count; from zero they would leave the value
  // unchanged. Empty input gives 0.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) crc = kCrcTable[(crc ^ static_cast<unsigned char>(c)) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string FormatPrefs(const PrefEntries& entries) {
  std::string text(kHeader);
  text += '\n';
  // The map is sorted by key, so equal entries give the same text whatever order they were set in.
  for (const auto& [key, entry] : entries) {
    if (entry.type == PrefType::Int) {
      text += "int " + key + ' ' + FormatInt(entry.i) + '\n';
    } else {
      text += "float " + key + ' ' + FormatFloat(entry.f) + '\n';
    }
  }
  // Taken before the end line is added. ParsePrefs has to hash the same bytes, up to and including
  // the newline before "end ".
  const std::uint32_t crc = PrefsCrc32(text);
  text += std::string(kEndWord) + FormatInt(entries.size()) + ' ' + FormatHex32(crc) + '\n';
  return text;
}

bool ParsePrefs(std::string_view text, PrefEntries& entries, std::string& error) {
  entries.clear();
  // Every refusal goes through here, so entries read before a bad line are dropped too.
  const auto fail = [&](std::string why) {
    entries.clear();
    error = std::move(why);
    return false;
  };
  if (text.empty()) return fail("the file is empty");
  if (text.size() > kPrefFileMaxBytes) {
    return fail("the file is " + FormatInt(text.size()) + " bytes, over the limit of " + FormatInt(kPrefFileMaxBytes));
  }
  // Say "not ours" before "cut short": a stray file of some other kind reads better that way.
  if (text.substr(0, kHeaderName.size()) != kHeaderName) {
    return fail("the first line is not \"" + std::string(kHeader) + "\"");
  }
  // Catches a cut in the middle of a line; a cut exactly between lines is caught by the end line
  // checks that follow.
  if (text.back() != '\n') return fail("the last line is cut short");

  // The end line: "end <count> <crc>", covering every byte before it.
  const std::string_view withoutLastNewline = text.substr(0, text.size() - 1);
  // The final newline is left off so that rfind finds the one before the end line. With no entries
  // that is index 12, right after "zoki-prefs 1", and body is the first 13 bytes.
  const std::size_t lastBreak = withoutLastNewline.rfind('\n');
  if (lastBreak == std::string_view::npos) return fail("there is no end line (cut short?)");
  const std::string_view body = text.substr(0, lastBreak + 1);
  const std::string_view endLine = withoutLastNewline.substr(lastBreak + 1);
  if (endLine.substr(0, kEndWord.size()) != kEndWord) return fail("there is no end line (cut short?)");
  const std::string_view endFields = endLine.substr(kEndWord.size());
  const std::size_t endSpace = endFields.find(' ');
  std::int32_t count = 0;
  std::uint32_t storedCrc = 0;
  // ParseInt accepts a minus sign, so a negative count is refused separately, before the cast to
  // size_t further down.
  if (endSpace == std::string_view::npos || !ParseInt(endFields.substr(0, endSpace), count) || count < 0 ||
      !ParseHex32(endFields.substr(endSpace + 1), storedCrc)) {
    return fail("the end line is malformed");
  }
  const std::uint32_t crc = PrefsCrc32(body);
  if (crc != storedCrc) {
    return fail("checksum mismatch: the end line says " + FormatHex32(storedCrc) + ", the content gives " +
                FormatHex32(crc));
  }

  // The header, then one entry a line.
  std::size_t lineStart = 0;
  int lineNumber = 0;
  while (lineStart < body.size()) {
    const std::size_t lineEnd = body.find('\n', lineStart);  // body ends in '\n', so never npos
    const std::string_view line = body.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    ++lineNumber;
    if (lineNumber == 1) {
      if (line == kHeader) continue;
      // The first check compared only the name, so "zoki-prefs 2" gets this far, provided its end
      // line and checksum fit this format.
      if (line.substr(0, kHeaderName.size()) == kHeaderName) {
        return fail("unknown format version " + QuoteForLog(line.substr(kHeaderName.size())) +
                    " (written by a newer game?)");
      }
      return fail("the first line is not \"" + std::string(kHeader) + "\"");
    }
    std::string key;
    PrefEntry entry;
    std::string what;
    if (!ParseEntryLine(line, key, entry, what)) return fail("line " + FormatInt(lineNumber) + ": " + what);
    // emplace leaves an existing entry alone and reports false, so a repeated key fails the file
    // instead of one line quietly winning. The message gives the line number because key may have
    // been moved from.
    if (!entries.emplace(std::move(key), entry).second) {
      return fail("line " + FormatInt(lineNumber) + ": the key appears twice");
    }
  }
  // The end line lies outside its own checksum, so a changed count is noticed only here: "end 2"
  // over a single entry fails.
  if (entries.size() != static_cast<std::size_t>(count)) {
    return fail("the end line counts " + FormatInt(count) + " entries, the file holds " + FormatInt(entries.size()));
  }
  return true;
}

}  // namespace zoki
