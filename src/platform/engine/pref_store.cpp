/*
 * Keeps typed preference entries in a sorted map and carries them to and from one checksummed text
 * file. Load drops a leftover temporary file, reads the file through ReadPrefFile and hands the
 * text to ParsePrefs; text that does not parse is moved aside under a new name. Save turns the map
 * into text with FormatPrefs, writes and flushes a temporary file, then renames it over the old
 * one. Two flags set by Load steer Save: one blocks it, the other makes it move the damaged file
 * away first. Load must therefore come before the first Save, or the existing file is replaced
 * unseen.
 */
#include "platform/engine/pref_store.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/log.hpp"

namespace zoki {
namespace {

// kHeaderName must stay a prefix of kHeader. ParsePrefs compares the two separately to tell
// another version from a foreign file: "zoki-prefs 2" matches the name but not the full header.
constexpr std::string_view kHeader = "zoki-prefs 1";
constexpr std::string_view kHeaderName = "zoki-prefs ";
constexpr std::string_view kEndWord = "end ";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::string_view kDamagedSuffix = ".damaged-";
// Enough for years of damaged files; past this something else is wrong and we stop looking.
constexpr int kMaxDamagedCopies = 9999;

// ---- checksum ---------------------------------------------------------------------------

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  // Entry n is the CRC remainder of the single byte n, taken low bit first. For n = 128 seven
  // plain shifts bring c to 1, and the eighth step gives 0xEDB88320.
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
// Computed at compile time, so it is ready before any static object could ask for a checksum.
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// ---- numbers ----------------------------------------------------------------------------

bool SameBits(float a, float b) {
  // Compares representations because == calls 0.0 and -0.0 equal, which would let the sign of a
  // zero get lost on its way through the file.
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

// snprintf and strtof use the C locale's decimal point. The game never changes the locale, but
// a file must read the same under any, so the text always uses '.' and we translate at the edge.
std::string_view LocaleDecimalPoint() {
  // The returned view may point into storage owned by the C library, which a later setlocale or
  // localeconv call can overwrite, so use it at once. It is never empty, as ReplaceAll needs.
  const std::lconv* conv = std::localeconv();
  if (conv == nullptr || conv->decimal_point == nullptr || conv->decimal_point[0] == '\0') return ".";
  return conv->decimal_point;
}

// The search resumes after the inserted text, so a replacement that contains from is not replaced
// again. from must not be empty, or the loop would not end.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  if (from == to) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A decimal float as the file holds it: digits, sign, '.', exponent. No spaces, no "inf"/"nan",
// no hex; the result must be finite (subnormals are fine).
bool ParseFloat(std::string_view token, float& out) {
  // The longest text FormatFloat produces for a finite float is far shorter, such as
  // "-1.17549435e-38" with 15 characters, so the limit of 64 refuses nothing this code writes.
  if (token.empty() || token.size() > 64) return false;
  bool hasDigit = false;
  for (const char c : token) {
    if (c >= '0' && c <= '9') {
      hasDigit = true;
    } else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') {
      return false;
    }
  }
  if (!hasDigit) return false;
  const std::string text = ReplaceAll(std::string(token), ".", LocaleDecimalPoint());
  char* end = nullptr;
  errno = 0;
  // errno does not decide the outcome: strtof may report ERANGE for a subnormal result too, and
  // those are accepted. The end pointer and the finite test decide.
  const float value = std::strtof(text.c_str(), &end);
  // The character filter above does not check the order of the characters. "1-2" and "1e" pass it,
  // but strtof stops after the "1", so they are refused here.
  if (end != text.c_str() + text.size()) return false;
  if (!std::isfinite(value)) return false;  // overflow comes back as infinity
  out = value;
  return true;
}

// The shortest "%g" form that reads back as the same bits; nine digits always do for a float.
std::string FormatFloat(float value) {
  std::string text;
  // 0.3f stops at precision 1 with "0.3". 16777216 needs eight digits, since seven give
  // 1.677722e+07, which reads back as 16777220. An infinity or NaN would never read back, so the
  // value must be finite; SetFloat sees to that.
  for (int precision = 1; precision <= 9; ++precision) {
    std::array<char, 48> buf{};
    std::snprintf(buf.data(), buf.size(), "%.*g", precision, static_cast<double>(value));
    text = ReplaceAll(buf.data(), LocaleDecimalPoint(), ".");
    float back = 0.0f;
    if (ParseFloat(text, back) && SameBits(back, value)) break;
  }
  return text;
}

// from_chars takes no leading space or '+', and reports overflow: "-2147483648" is accepted,
// "2147483648" is not. The end test refuses trailing characters such as "12x". out is written only
// on success.
bool ParseInt(std::string_view token, std::int32_t& out) {
  if (token.empty()) return false;
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (ec != std::errc() || end != token.data() + token.size()) return false;
  out = value;
  return true;
}

// to_chars writes no terminating zero, so the length of the string comes from the end pointer.
template <typename T>
std::string FormatInt(T value) {
  std::array<char, 24> buf{};
  const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  (void)ec;  // 24 characters hold any 64-bit number
  return std::string(buf.data(), end);
}

// Accepts exactly the form FormatHex32 writes: eight digits, letters in lower case. Each digit
// shifts the value four bits left, so "0000001f" becomes 1 and then 1 * 16 + 15 = 31.
bool ParseHex32(std::string_view token, std::uint32_t& out) {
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

// Nine bytes hold eight digits and snprintf's terminator. The cast makes the argument match %lx
// whatever type std::uint32_t stands for on the platform.
std::string FormatHex32(std::uint32_t value) {
  std::array<char, 9> buf{};
  std::snprintf(buf.data(), buf.size(), "%08lx", static_cast<unsigned long>(value));
  return std::string(buf.data(), 8);
}

// ---- log helpers ------------------------------------------------------------------------

std::string SysError(int err) { return std::generic_category().message(err); }

// A key as a log line may show it: printable ASCII only, cut short if long.
std::string QuoteForLog(std::string_view text) {
  std::string out = "\"";
  for (std::size_t n = 0; n < text.size() && n < 80; ++n) {
    // Without the unsigned cast a byte above 0x7f could be negative and print as a long
    // sign-extended number instead of two hex digits. Quotes and backslashes are escaped as well,
    // so the closing quote is unambiguous.
    const auto c = static_cast<unsigned char>(text[n]);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      std::array<char, 8> buf{};
      std::snprintf(buf.data(), buf.size(), "\\x%02x", static_cast<unsigned>(c));
      out += buf.data();
    }
  }
  if (text.size() > 80) out += "...";
  out += '"';
  return out;
}

// ---- files ------------------------------------------------------------------------------

std::string FolderOf(const std::string& path) {
  // "prefs.txt" gives ".", "/prefs.txt" gives "/", and "data/prefs.txt" gives "data". The result
  // is never empty for these forms, so it can be passed to open and stat.
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// mkdir -p. On failure returns false and sets failure to a readable reason.
bool MakeFolders(const std::string& folder, std::string& failure) {
  // Starting at 1 skips a leading slash. "/a/b" tries "/a" first, then the whole path once find
  // returns npos; the exit test sits after mkdir so that this last folder is created too.
  for (std::size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
    const std::string prefix = folder.substr(0, at);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
      // Some systems report a read-only parent before noticing that the folder already exists.
      const int err = errno;
      struct stat st {};
      if (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        failure = "cannot create folder " + prefix + ": " + SysError(err);
        return false;
      }
    }
    if (at == std::string::npos) break;
  }
  // mkdir also reports EEXIST when an ordinary file has the name, so the full path is checked once
  // more. stat follows links, so a link to a folder is accepted.
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    failure = "cannot open folder " + folder + ": " + SysError(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    failure = folder + " is not a folder";
    return false;
  }
  return true;
}

// write may take only part of the bytes, so the rest is offered again until none is left. On
// failure errno holds the reason, which Save reads before it closes the descriptor.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      // A return of zero sets no errno, so one is supplied; otherwise the caller would log a stale
      // reason.
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes a rename or a new name in folder durable. Some file systems cannot flush a folder and
// say so with EINVAL or ENOTSUP; there is nothing more to do there, so that counts as done.
bool FlushFolder(const std::string& folder, std::string& failure) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    failure = "cannot open folder " + folder + " to flush it: " + SysError(errno);
    return false;
  }
  bool ok = true;
  // EROFS is accepted along with the codes for file systems that cannot flush a folder. failure is
  // written only when the function returns false.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS) {
    failure = "cannot flush folder " + folder + ": " + SysError(errno);
    ok = false;
  }
  ::close(fd);
  return ok;
}

// Load treats these differently: Unreadable leaves the file in place and blocks Save, while
// TooLarge counts as damage and gets the file moved aside. Only Unreadable comes with a reason in
// failure.
enum class ReadOutcome { Missing, Read, Unreadable, TooLarge };

// Reads at most kPrefFileMaxBytes (plus one byte, to notice a larger file).
ReadOutcome ReadPrefFile(const std::string& path, std::string& text, std::string& failure) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // ENOTDIR means that some part of the path above the file is not a folder, so the file cannot
    // exist there.
    if (errno == ENOENT || errno == ENOTDIR) return ReadOutcome::Missing;
    failure = "cannot open it: " + SysError(errno);
    return ReadOutcome::Unreadable;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    failure = "cannot examine it: " + SysError(errno);
    ::close(fd);
    return ReadOutcome::Unreadable;
  }
  // A folder can be opened for reading, so open alone does not catch one in the file's place.
  // fstat looks at the open descriptor, hence at the same file that is read below.
  if (!S_ISREG(st.st_mode)) {
    failure = "it is not a regular file";
    ::close(fd);
    return ReadOutcome::Unreadable;
  }
  text.clear();
  std::array<char, 16384> buf{};
  ReadOutcome outcome = ReadOutcome::Read;
  for (;;) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = "cannot read it: " + SysError(errno);
      outcome = ReadOutcome::Unreadable;
      break;
    }
    if (n == 0) break;
    text.append(buf.data(), static_cast<std::size_t>(n));
    // Tested after each append, so text can pass the limit by up to one 16384-byte buffer before
    // the loop stops. A file of exactly kPrefFileMaxBytes still counts as Read.
    if (text.size() > kPrefFileMaxBytes) {
      outcome = ReadOutcome::TooLarge;
      break;
    }
  }
  ::close(fd);
  return outcome;
}

// Gives path the first free name "<path>.damaged-N". link() refuses an existing name, so an
// earlier copy is never overwritten; where the file system has no hard links we check the name
// and rename instead.
bool MoveAside(const std::string& path, std::string& keptAs, std::string& failure) {
  for (int n = 1; n <= kMaxDamagedCopies; ++n) {
    const std::string candidate = path + std::string(kDamagedSuffix) + std::to_string(n);
    if (::link(path.c_str(), candidate.c_str()) == 0) {
      // If the old name cannot be removed, the next Save replaces it; the copy is safe either way.
      ::unlink(path.c_str());
      keptAs = candidate;
      return true;
    }
    const int linkErr = errno;
    if (linkErr == EEXIST) continue;
    // These codes mean that a hard link cannot be made here, though a rename may still work. Other
    // errors end the search, because trying further numbers would not help.
    if (linkErr != EPERM && linkErr != ENOSYS && linkErr != ENOTSUP && linkErr != EOPNOTSUPP &&
        linkErr != EMLINK && linkErr != EXDEV) {
      failure = "cannot rename it to " + candidate + ": " + SysError(linkErr);
      return false;
    }
    struct stat st {};
    // lstat rather than stat, so that a link pointing nowhere also counts as a taken name. rename
    // would replace it without asking, which is why only ENOENT lets the code go on.
    if (::lstat(candidate.c_str(), &st) == 0) continue;
    if (errno != ENOENT) {
      failure = "cannot check " + candidate + ": " + SysError(errno);
      return false;
    }
    if (::rename(path.c_str(), candidate.c_str()) != 0) {
      failure = "cannot rename it to " + candidate + ": " + SysError(errno);
      return false;
    }
    keptAs = candidate;
    return true;
  }
  failure = "every name up to " + path + std::string(kDamagedSuffix) + std::to_string(kMaxDamagedCopies) +
            " is taken";
  return false;
}

bool ParseEntryLine(std::string_view line, std::string& key, PrefStore::Entry& entry, std::string& what) {
  const std::size_t firstSpace = line.find(' ');
  // Passing npos on avoids npos + 1, which wraps to 0 and would restart the search at the
  // beginning. Everything after the second space belongs to the value, so an extra space or field
  // there is refused by the number parsers.
  const std::size_t secondSpace = firstSpace == std::string_view::npos ? firstSpace : line.find(' ', firstSpace + 1);
  if (secondSpace == std::string_view::npos) {
    what = "expected \"<type> <key> <value>\"";
    return false;
  }
  const std::string_view type = line.substr(0, firstSpace);
  const std::string_view keyText = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  const std::string_view value = line.substr(secondSpace + 1);
  // Checked before the key goes into a message, so the messages below repeat only keys made of the
  // allowed characters.
  if (!PrefStore::IsValidKey(keyText)) {
    what = "bad key";
    return false;
  }
  if (type == "int") {
    entry = {PrefStore::Type::Int, 0, 0.0f};
    if (!ParseInt(value, entry.i)) {
      what = "bad int value for " + std::string(keyText);
      return false;
    }
  } else if (type == "float") {
    entry = {PrefStore::Type::Float, 0, 0.0f};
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

// ---- format -----------------------------------------------------------------------------

std::uint32_t PrefsCrc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  // The cast to unsigned char keeps bytes above 0x7f from sign-extending. The inversions before
  // and after are part of the zlib form; for empty input they cancel and the result is 0.
  for (const char c : bytes) crc = kCrcTable[(crc ^ static_cast<unsigned char>(c)) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string FormatPrefs(const PrefStore::EntryMap& entries) {
  std::string text(kHeader);
  text += '\n';
  // The map iterates in key order, so equal entries give the same bytes whatever order they were
  // set in.
  for (const auto& [key, entry] : entries) {
    if (entry.type == PrefStore::Type::Int) {
      text += "int " + key + ' ' + FormatInt(entry.i) + '\n';
    } else {
      text += "float " + key + ' ' + FormatFloat(entry.f) + '\n';
    }
  }
  // Taken before the end line is added, so it covers the header and the entry lines. ParsePrefs
  // must hash exactly the same range.
  const std::uint32_t crc = PrefsCrc32(text);
  text += std::string(kEndWord) + FormatInt(entries.size()) + ' ' + FormatHex32(crc) + '\n';
  return text;
}

bool ParsePrefs(std::string_view text, PrefStore::EntryMap& entries, std::string& error) {
  entries.clear();
  // Clears entries again because lines before the faulty one may already have been stored. It
  // returns false so that callers can write "return fail(...)".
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
  if (text.back() != '\n') return fail("the last line is cut short");

  // The end line: "end <count> <crc>", covering every byte before it.
  const std::string_view withoutLastNewline = text.substr(0, text.size() - 1);
  // The final newline is left out so that rfind finds the break before the last line. In a file
  // without entries the header's newline is at index 12, so body is 13 bytes and the end line
  // starts at index 13.
  const std::size_t lastBreak = withoutLastNewline.rfind('\n');
  if (lastBreak == std::string_view::npos) return fail("there is no end line (cut short?)");
  const std::string_view body = text.substr(0, lastBreak + 1);
  const std::string_view endLine = withoutLastNewline.substr(lastBreak + 1);
  if (endLine.substr(0, kEndWord.size()) != kEndWord) return fail("there is no end line (cut short?)");
  const std::string_view endFields = endLine.substr(kEndWord.size());
  const std::size_t endSpace = endFields.find(' ');
  std::int32_t count = 0;
  std::uint32_t storedCrc = 0;
  // The order matters: endSpace is tested before it is used to cut the fields. ParseInt accepts a
  // minus sign, hence the separate test for a negative count.
  if (endSpace == std::string_view::npos || !ParseInt(endFields.substr(0, endSpace), count) || count < 0 ||
      !ParseHex32(endFields.substr(endSpace + 1), storedCrc)) {
    return fail("the end line is malformed");
  }
  // Compared before any entry is parsed, so a changed body byte is reported as a checksum mismatch
  // and not as a bad line.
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
      // Reached only when the end line and checksum are already right, so a file of another
      // version gets this message only if it ends in the same way.
      if (line.substr(0, kHeaderName.size()) == kHeaderName) {
        return fail("unknown format version " + QuoteForLog(line.substr(kHeaderName.size())) +
                    " (written by a newer game?)");
      }
      return fail("the first line is not \"" + std::string(kHeader) + "\"");
    }
    std::string key;
    PrefStore::Entry entry;
    std::string what;
    if (!ParseEntryLine(line, key, entry, what)) return fail("line " + FormatInt(lineNumber) + ": " + what);
    // emplace does not overwrite an existing key, so a repeated key shows up here instead of the
    // later value winning silently.
    if (!entries.emplace(std::move(key), entry).second) {
      return fail("line " + FormatInt(lineNumber) + ": the key appears twice");
    }
  }
  if (entries.size() != static_cast<std::size_t>(count)) {
    return fail("the end line counts " + FormatInt(count) + " entries, the file holds " + FormatInt(entries.size()));
  }
  return true;
}

// ---- the store --------------------------------------------------------------------------

PrefStore::PrefStore(std::string filePath) : filePath_(std::move(filePath)) {}

// The empty filePath_ is what marks a store in memory; Load and Save test for it before they touch
// the disk.
PrefStore::PrefStore() = default;

// The allowed set has no space or line break, which is what lets ParseEntryLine split a line at
// its spaces.
bool PrefStore::IsValidKey(std::string_view key) {
  if (key.empty() || key.size() > kPrefKeyMaxLength) return false;
  for (const char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

PrefStore::LoadResult PrefStore::Load() {
  // Returns before the clearing below, so a store in memory keeps its entries. For a store with a
  // file, both flags are reset so that each Load judges the disk afresh.
  if (filePath_.empty()) return LoadResult::Loaded;
  entries_.clear();
  unreadableOnDisk_ = false;
  damagedOnDisk_ = false;

  // The rename is atomic, so a temporary file is only ever a save that did not finish.
  const std::string temp = filePath_ + std::string(kTempSuffix);
  if (::unlink(temp.c_str()) == 0) {
    LogInfo("prefs: removed " + temp + ", left by a save that did not finish");
  } else if (errno != ENOENT && errno != ENOTDIR) {
    LogWarning("prefs: cannot remove " + temp + ", left by a save that did not finish: " + SysError(errno));
  }

  std::string text;
  std::string failure;
  const ReadOutcome outcome = ReadPrefFile(filePath_, text, failure);
  if (outcome == ReadOutcome::Missing) {
    LogInfo("prefs: no saved data at " + filePath_ + "; starting from defaults");
    return LoadResult::Missing;
  }
  if (outcome == ReadOutcome::Unreadable) {
    unreadableOnDisk_ = true;
    LogError("prefs: " + filePath_ + " exists but " + failure +
             "; starting from defaults, leaving the file untouched and saving nothing until it can be read");
    return LoadResult::Unreadable;
  }

  std::string damage;
  // Parsed into a separate map, and moved into entries_ only when the whole file was accepted.
  EntryMap parsed;
  if (outcome == ReadOutcome::TooLarge) {
    damage = "the file is larger than " + FormatInt(kPrefFileMaxBytes) + " bytes";
  } else if (ParsePrefs(text, parsed, damage)) {
    entries_ = std::move(parsed);
    LogInfo("prefs: loaded " + FormatInt(entries_.size()) + " entries from " + filePath_);
    return LoadResult::Loaded;
  }

  std::string keptAs;
  if (MoveAside(filePath_, keptAs, failure)) {
    std::string flushFailure;
    FlushFolder(FolderOf(filePath_), flushFailure);  // best effort: the copy exists either way
    LogError("prefs: " + filePath_ + " is damaged (" + damage + "); kept it aside as " + keptAs +
             " and starting from defaults");
  } else {
    // With no copy kept, the damaged file is still under its own name. The flag makes the next
    // Save call KeepDamagedAside before it writes.
    damagedOnDisk_ = true;
    LogError("prefs: " + filePath_ + " is damaged (" + damage + ") and could not be kept aside (" + failure +
             "); starting from defaults, and the next save keeps it aside first or does not save");
  }
  return LoadResult::Damaged;
}

// True for an entry of either type, so GetInt can still return its fallback for a key that HasKey
// reports.
bool PrefStore::HasKey(std::string_view key) const { return entries_.find(key) != entries_.end(); }

std::int32_t PrefStore::GetInt(std::string_view key, std::int32_t fallback) const {
  const auto it = entries_.find(key);
  return it != entries_.end() && it->second.type == Type::Int ? it->second.i : fallback;
}

float PrefStore::GetFloat(std::string_view key, float fallback) const {
  const auto it = entries_.find(key);
  return it != entries_.end() && it->second.type == Type::Float ? it->second.f : fallback;
}

void PrefStore::SetInt(std::string_view key, std::int32_t value) {
  if (!IsValidKey(key)) {
    LogWarning("prefs: refused the key " + QuoteForLog(key) +
               ": keys are 1 to 64 letters, digits, '_', '.' or '-'");
    return;
  }
  const Entry entry{Type::Int, value, 0.0f};
  // Looking up first avoids building a std::string for a key that exists. The whole Entry is
  // replaced, so a former float becomes an int and its f returns to 0.
  if (const auto it = entries_.find(key); it != entries_.end()) {
    it->second = entry;
  } else {
    entries_.emplace(std::string(key), entry);
  }
}

void PrefStore::SetFloat(std::string_view key, float value) {
  if (!IsValidKey(key)) {
    LogWarning("prefs: refused the key " + QuoteForLog(key) +
               ": keys are 1 to 64 letters, digits, '_', '.' or '-'");
    return;
  }
  // ParseFloat refuses "inf" and "nan", so one such value in the file would make the next Load
  // treat the whole file as damaged.
  if (!std::isfinite(value)) {
    LogWarning("prefs: refused to store a value that is not a finite number under " + QuoteForLog(key));
    return;
  }
  const Entry entry{Type::Float, 0, value};
  if (const auto it = entries_.find(key); it != entries_.end()) {
    it->second = entry;
  } else {
    entries_.emplace(std::string(key), entry);
  }
}

void PrefStore::DeleteKey(std::string_view key) {
  // Erases through the iterator because std::map::erase accepts a std::string_view key only from
  // C++23 on.
  if (const auto it = entries_.find(key); it != entries_.end()) entries_.erase(it);
}

bool PrefStore::KeepDamagedAside() {
  std::string keptAs;
  std::string failure;
  if (!MoveAside(filePath_, keptAs, failure)) {
    LogError("prefs: not saving to " + filePath_ + ": the damaged file there still could not be kept aside (" +
             failure + ")");
    return false;
  }
  // Cleared only after the move succeeded, so a failed attempt is repeated at the next Save.
  damagedOnDisk_ = false;
  LogInfo("prefs: kept the damaged " + filePath_ + " aside as " + keptAs);
  return true;
}

bool PrefStore::Save() {
  if (filePath_.empty()) return true;
  if (unreadableOnDisk_) {
    LogError("prefs: not saving to " + filePath_ +
             ": it could not be read at start, and replacing it could lose the progress it holds");
    return false;
  }
  const std::string folder = FolderOf(filePath_);
  std::string failure;
  if (!MakeFolders(folder, failure)) {
    LogError("prefs: cannot save to " + filePath_ + ": " + failure);
    return false;
  }
  // Must come before the rename below, which would otherwise destroy the one copy of the damaged
  // file.
  if (damagedOnDisk_ && !KeepDamagedAside()) return false;

  const std::string text = FormatPrefs(entries_);
  const std::string temp = filePath_ + std::string(kTempSuffix);
  // O_TRUNC empties any leftover temporary file. It lies in the same folder as the target, so the
  // rename stays within one file system.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    LogError("prefs: cannot save to " + filePath_ + ": cannot create " + temp + ": " + SysError(errno));
    return false;
  }
  // The error number is passed in by value because close and unlink can change errno before the
  // message is built.
  const auto abandon = [&](std::string_view step, int err) {
    ::unlink(temp.c_str());
    LogError("prefs: cannot save to " + filePath_ + ": cannot " + std::string(step) + " " + temp + ": " +
             SysError(err) + "; the old file is unchanged");
    return false;
  };
  if (!WriteAll(fd, text)) {
    const int err = errno;
    ::close(fd);
    return abandon("write", err);
  }
  // The content must reach the disk before the rename; otherwise a power cut could leave the final
  // name pointing at an empty or partial file.
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    return abandon("flush", err);
  }
  // close can report a delayed write error, so its result counts as well. The descriptor is not
  // closed a second time.
  if (::close(fd) != 0) return abandon("close", errno);
  if (::rename(temp.c_str(), filePath_.c_str()) != 0) return abandon("rename", errno);
  // The new file is already in place here, so false means that its durability is in doubt, not
  // that the old file remains.
  if (!FlushFolder(folder, failure)) {
    LogError("prefs: wrote " + filePath_ + " but " + failure + "; the save may not survive a power cut");
    return false;
  }
  return true;
}

}  // namespace zoki
