/*
 * Checks that saved entries survive saving, loading, damage, failed writes, competing programs and
 * kills. The tests on disk work in a fresh folder that PrefStoreTest makes, write with one store
 * or put bytes there directly, and then compare a second store, the folder's listing and the
 * collected log lines. The format tests call FormatPrefs and ParsePrefs without a file. Where
 * other processes take part, forked children share the folder and leave through _exit, so that
 * they never run the parent's teardown, which would delete it.
 */
#include "platform/storage/pref_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/log.hpp"
#include "platform/storage/durable_file.hpp"
#include "platform/storage/memory_storage.hpp"

namespace zoki {
namespace {

namespace fs = std::filesystem;
using LoadResult = PrefStore::LoadResult;

// Floats are compared by their bits because == calls 0.0 and -0.0 equal; memcpy is the defined way
// to get at them.
std::uint32_t Bits(float f) {
  std::uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

float FromBits(std::uint32_t u) {
  float f = 0.0f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// The file for these three entries, written out by hand; the checksum is zlib.crc32 of the first
// four lines, so the format is pinned independently of our own CRC code.
constexpr std::string_view kGoldenFile =
    "zoki-prefs 1\n"
    "int HighScore_Easy 200\n"
    "int Lock_Hard -1\n"
    "float SavedVolume 0.3\n"
    "end 3 cebb2bb8\n";

// A save whose entries belong together, to tell a whole file from a mix of two: "Writer",
// "Generation" and kFill entries that all hold writer * 1,000,000 + generation.
constexpr int kFill = 40;

// Writer 2 at generation 7 puts 2000007 in each Fill entry, so one entry left from another save
// gives itself away. The two numbers stay apart as long as a generation is below 1,000,000.
void SetWholeSave(PrefStore& store, std::int32_t writer, std::int32_t generation) {
  store.SetInt("Writer", writer);
  store.SetInt("Generation", generation);
  for (int n = 0; n < kFill; ++n) store.SetInt("Fill" + std::to_string(n), writer * 1000000 + generation);
}

// Empty when the entries are one whole save; otherwise what is wrong with them.
std::string WholeSaveProblem(const PrefEntries& entries) {
  const auto writer = entries.find("Writer");
  const auto generation = entries.find("Generation");
  if (writer == entries.end() || generation == entries.end()) return "no Writer or Generation";
  // 40 Fill entries plus Writer and Generation make 42; an extra entry is as wrong as a missing
  // one.
  if (entries.size() != static_cast<std::size_t>(kFill) + 2) return std::to_string(entries.size()) + " entries";
  const std::int32_t want = writer->second.i * 1000000 + generation->second.i;
  for (int n = 0; n < kFill; ++n) {
    const auto fill = entries.find("Fill" + std::to_string(n));
    if (fill == entries.end() || fill->second.i != want) return "Fill" + std::to_string(n) + " is from another save";
  }
  return {};
}

// Reads a file whole; false when it is not there.
bool ReadIfThere(const std::string& path, std::string& bytes) {
  // Once open, the stream stays with the file it opened, even if a save puts another in its place
  // meanwhile, so the bytes come from one file.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  bytes = out.str();
  return true;
}

// Runs check in a child process that sees `folder` mounted read-only (its own mount namespace,
// in a user namespace of its own when not root). Returns what check returns (empty: all is
// well), or kNoReadOnlyMount when this system lets no process make such a mount.
constexpr std::string_view kNoReadOnlyMount = "no read-only mount here";

// The text goes out in a single write because the kernel takes an id map in one piece. The file is
// not created when it is missing.
bool WriteText(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// Changes the calling process for good, so it must be called in a child. False means that some
// step was not allowed.
bool MountReadOnly(const std::string& folder) {
  // Read before unshare: inside a new user namespace that has no map yet, both calls would return
  // the overflow id.
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  // A privileged process can have a mount namespace directly; otherwise a new user namespace has
  // to come with it, which grants the right to mount inside it.
  if (::unshare(CLONE_NEWNS) != 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // Without privileges the kernel refuses gid_map until setgroups is denied, so that comes
    // first. "0 uid 1" maps one id: root inside is the caller outside.
    if (!WriteText("/proc/self/setgroups", "deny") ||
        !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return false;
    }
  }
  // The order matters. Making the mounts private keeps the changes from spreading to the rest of
  // the system, binding the folder onto itself makes it a mount of its own, and only a remount can
  // then make that one read-only, since a plain bind ignores the flag.
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// The child works on a copy of the test's memory, so what check finds comes back only as the text
// sent through the pipe; a failed expectation inside the child would go unnoticed here.
std::string OnAReadOnlyMount(const std::string& folder, const std::function<std::string()>& check) {
  int report[2];
  if (::pipe(report) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    const std::string result = MountReadOnly(folder) ? check() : std::string(kNoReadOnlyMount);
    const ssize_t written = ::write(report[1], result.data(), result.size());
    ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
  }
  ::close(report[1]);
  std::string result;
  char buf[512];
  // Reads to the end before waiting for the child, which could otherwise block on a full pipe. The
  // end comes only because the parent has closed its own writing side.
  for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) result.append(buf, static_cast<std::size_t>(n));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The added words make the result differ from both the empty text and kNoReadOnlyMount, so a
  // child that crashed is neither a pass nor a skip.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += " (the check did not end cleanly)";
  return result;
}

// A fresh folder per test, and every log line the test produces.
class PrefStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so it needs a writable string, and the folder's real
    // name is in pattern afterwards.
    std::string pattern = (fs::temp_directory_path() / "zoki-prefs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    previousSink_ = SetLogSink([this](LogLevel level, std::string_view line) {
      logs_.push_back({level, std::string(line)});
    });
  }
  // The sink refers to this object and so goes first. Permissions are given back before the
  // removal because some tests take them away, and a test may stop before it restores them.
  void TearDown() override {
    SetLogSink(previousSink_);
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }

  std::string Path(const std::string& name = "prefs.txt") const { return (dir_ / name).string(); }

  static void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
  }
  // A missing file reads as empty, so a comparison with the expected bytes fails rather than the
  // read.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted to be comparable.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::size_t CountLogs(LogLevel level) const {
    return static_cast<std::size_t>(
        std::count_if(logs_.begin(), logs_.end(), [level](const auto& l) { return l.first == level; }));
  }
  std::string AllLogs() const {
    std::string all;
    for (const auto& l : logs_) all += l.second + "\n";
    return all;
  }

  fs::path dir_;
  std::vector<std::pair<LogLevel, std::string>> logs_;
  // Put back in TearDown, so lines logged after a test no longer reach its logs_.
  LogSink previousSink_;
};

// ---- values ------------------------------------------------------------------------------

TEST_F(PrefStoreTest, IntsAndFloatsReadBackBitIdentical) {
  const std::vector<std::int32_t> ints = {0, 1, -1, 120, 180, std::numeric_limits<std::int32_t>::min(),
                                          std::numeric_limits<std::int32_t>::max()};
  // Includes the values that a decimal text loses most easily: minus zero, the smallest
  // subnormals, the limits, and 16777217, which is 2^24 + 1 and already rounds to 16777216 as a
  // float.
  const std::vector<float> floats = {0.3f,    0.0f,     -0.0f,    1.0f,     0.1f,   1.0f / 3.0f,
                                     FLT_MIN, -FLT_MIN, FLT_MAX,  -FLT_MAX, FLT_EPSILON,
                                     std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                                     16777217.0f, 1e10f, 3.14159265f};
  {
    // This store is gone before the next one loads, so the values can only come from the file.
    PrefStore store(Path());
    for (std::size_t n = 0; n < ints.size(); ++n) store.SetInt("i" + std::to_string(n), ints[n]);
    for (std::size_t n = 0; n < floats.size(); ++n) store.SetFloat("f" + std::to_string(n), floats[n]);
    ASSERT_TRUE(store.Save()) << AllLogs();
  }
  PrefStore loaded(Path());
  ASSERT_EQ(loaded.Load(), LoadResult::Loaded) << AllLogs();
  EXPECT_EQ(loaded.Entries().size(), ints.size() + floats.size());
  for (std::size_t n = 0; n < ints.size(); ++n) {
    // 12345 is not among the saved values, so a missing key cannot pass for a good one.
    EXPECT_EQ(loaded.GetInt("i" + std::to_string(n), 12345), ints[n]) << "int #" << n;
  }
  for (std::size_t n = 0; n < floats.size(); ++n) {
    const float got = loaded.GetFloat("f" + std::to_string(n), 12345.0f);
    EXPECT_EQ(Bits(got), Bits(floats[n])) << "float #" << n << ": expected " << floats[n] << ", got " << got;
  }
}

TEST(PrefFormat, EveryFiniteFloatPatternRoundTrips) {
  // Random bit patterns reach subnormals, huge exponents and long mantissas alike.
  std::mt19937 gen(7);
  // 40 batches of 1000 make 40,000 patterns, and the fixed seed gives the same ones on each run.
  for (int batch = 0; batch < 40; ++batch) {
    PrefStore::EntryMap entries;
    for (int n = 0; n < 1000; ++n) {
      float f = FromBits(static_cast<std::uint32_t>(gen()));
      // Infinities and NaN cannot be stored, so an ordinary value takes their place and the batch
      // keeps its 1000 entries.
      if (!std::isfinite(f)) f = 1.5f;
      entries.emplace("k" + std::to_string(n), PrefStore::Entry{PrefStore::Type::Float, 0, f});
    }
    PrefStore::EntryMap back;
    std::string error;
    ASSERT_TRUE(ParsePrefs(FormatPrefs(entries), back, error)) << error;
    ASSERT_EQ(back.size(), entries.size());
    for (const auto& [key, entry] : entries) {
      ASSERT_EQ(Bits(back.at(key).f), Bits(entry.f)) << key << " = " << entry.f;
    }
  }
}

TEST(PrefFormat, FileIsTheDocumentedText) {
  PrefStore::EntryMap entries;
  entries["SavedVolume"] = {PrefStore::Type::Float, 0, 0.3f};
  entries["HighScore_Easy"] = {PrefStore::Type::Int, 200, 0.0f};
  entries["Lock_Hard"] = {PrefStore::Type::Int, -1, 0.0f};
  // The entries were added in another order, but the file lists them sorted by key, so equal
  // entries give equal bytes.
  EXPECT_EQ(FormatPrefs(entries), kGoldenFile);

  PrefStore::EntryMap back;
  std::string error;
  ASSERT_TRUE(ParsePrefs(kGoldenFile, back, error)) << error;
  EXPECT_EQ(back.size(), 3u);
  const std::string empty = FormatPrefs(PrefStore::EntryMap{});
  // The first line takes 13 characters and "end 0 " takes 6, so 19 covers what comes before the
  // checksum.
  EXPECT_EQ(empty.substr(0, 19), "zoki-prefs 1\nend 0 ") << empty;
  EXPECT_TRUE(ParsePrefs(empty, back, error)) << error;
  // back still held three entries from the parse above, so this shows that a parse replaces what
  // was there.
  EXPECT_TRUE(back.empty());
}

TEST(PrefFormat, DecimalPointIsADotUnderAnyLocale) {
  const char* comma = nullptr;
  // Locale names differ between systems, so the first one installed is taken.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      comma = name;
      break;
    }
  }
  if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  PrefStore::EntryMap entries;
  entries["SavedVolume"] = {PrefStore::Type::Float, 0, 0.3f};
  const std::string text = FormatPrefs(entries);
  PrefStore::EntryMap back;
  std::string error;
  const bool parsed = ParsePrefs(kGoldenFile, back, error);
  // The locale belongs to the whole process, so it is set back before the checks, one of which can
  // leave the test early.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_NE(text.find("float SavedVolume 0.3\n"), std::string::npos) << text;
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(Bits(back.at("SavedVolume").f), Bits(0.3f));
}

TEST_F(PrefStoreTest, TypesKeysAndDeletion) {
  PrefStore store(Path());
  store.SetFloat("SavedVolume", 0.5f);
  store.SetInt("Control", 2);
  // A type mismatch reads as absent.
  EXPECT_EQ(store.GetInt("SavedVolume", -7), -7);
  // The fallbacks here differ from what is stored, so a converted value would show.
  EXPECT_EQ(store.GetFloat("Control", -7.0f), -7.0f);
  EXPECT_TRUE(store.HasKey("SavedVolume"));
  EXPECT_FALSE(store.HasKey("Nothing"));
  EXPECT_EQ(store.GetInt("Nothing", 42), 42);
  // Set replaces an entry of either type.
  store.SetInt("SavedVolume", 3);
  EXPECT_EQ(store.GetInt("SavedVolume", 0), 3);
  // The float is gone once an int has taken the key, since a key holds one entry of one type.
  EXPECT_EQ(store.GetFloat("SavedVolume", -1.0f), -1.0f);
  store.DeleteKey("SavedVolume");
  // Deleting a key that is not there is no mistake and logs nothing, as the count at the end
  // confirms.
  store.DeleteKey("NeverThere");
  EXPECT_FALSE(store.HasKey("SavedVolume"));
  EXPECT_EQ(store.Entries().size(), 1u);
  EXPECT_EQ(CountLogs(LogLevel::Warning) + CountLogs(LogLevel::Error), 0u) << AllLogs();
}

TEST_F(PrefStoreTest, BadKeysAndNonFiniteFloatsAreRefused) {
  struct Case {
    std::string key;
    bool ok;
  };
  // The limit is 64 characters: 64 pass and 65 do not. The key with a NUL byte is given with its
  // length, because the literal would otherwise end at the NUL.
  const std::vector<Case> cases = {
      {"", false},
      {"has space", false},
      {"a/b", false},
      {"x=1", false},
      {"new\nline", false},
      {std::string("nul\0byte", 8), false},
      {"caf\xc3\xa9", false},
      {std::string(65, 'k'), false},
      {std::string(64, 'k'), true},
      {"Lock140_Easy", true},
      {"a.b-c_D9", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("key \"" + c.key + "\"");
    PrefStore ints(Path());
    PrefStore floats(Path());
    logs_.clear();
    ints.SetInt(c.key, 1);
    floats.SetFloat(c.key, 1.0f);
    EXPECT_EQ(ints.Entries().size(), c.ok ? 1u : 0u);
    EXPECT_EQ(floats.Entries().size(), c.ok ? 1u : 0u);
    // Two warnings for a bad key, one from each store.
    EXPECT_EQ(CountLogs(LogLevel::Warning), c.ok ? 0u : 2u) << AllLogs();
    if (c.ok) {
      // A key that Set accepts must also pass the check at loading, or the store would write a
      // file that it later calls damaged.
      ASSERT_TRUE(ints.Save());
      PrefStore loaded(Path());
      EXPECT_EQ(loaded.Load(), LoadResult::Loaded) << AllLogs();
      EXPECT_EQ(loaded.GetInt(c.key, 0), 1);
    }
  }

  PrefStore store(Path());
  store.SetFloat("SavedVolume", 0.3f);
  logs_.clear();
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()}) {
    store.SetFloat("SavedVolume", bad);
  }
  // A refused value leaves the earlier one in place instead of removing it.
  EXPECT_EQ(Bits(store.GetFloat("SavedVolume", 0.0f)), Bits(0.3f));
  EXPECT_EQ(CountLogs(LogLevel::Warning), 3u) << AllLogs();
}

// A store made without a path keeps its entries in memory: Save succeeds, and a Load after it
// brings back what was saved.
TEST_F(PrefStoreTest, MemoryStoreKeepsEntriesAndWritesNothing) {
  PrefStore store;
  store.SetInt("Control", 1);
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(store.Load(), LoadResult::Loaded);
  EXPECT_EQ(store.GetInt("Control", 0), 1);
  EXPECT_TRUE(store.FilePath().empty());
}

// ---- loading -----------------------------------------------------------------------------

TEST_F(PrefStoreTest, MissingFileMeansNoEntries) {
  PrefStore store(Path("not/there/prefs.txt"));
  store.SetInt("Control", 2);  // Load replaces what was in memory
  EXPECT_EQ(store.Load(), LoadResult::Missing);
  EXPECT_TRUE(store.Entries().empty());
  EXPECT_EQ(CountLogs(LogLevel::Error), 0u) << AllLogs();
  EXPECT_FALSE(fs::exists(dir_ / "not")) << "Load must not create folders";
}

TEST_F(PrefStoreTest, DamagedFilesAreKeptAsideAndLoadNothing) {
  const std::string good(kGoldenFile);
  std::string flipped = good;
  // Byte 20 is the "h" in "HighScore_Easy" and becomes "l". The line stays well formed, so only
  // the checksum can tell.
  flipped[20] = static_cast<char>(flipped[20] ^ 0x04);
  // A hand edit that breaks a line but fixes up the checksum still fails on the line itself.
  const auto withCrc = [](std::string body, int count) {
    // Eight hex digits and the closing NUL.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(PrefsCrc32(body)));
    // The count is passed in rather than worked out, so a case can have the right checksum and a
    // wrong count.
    return body + "end " + std::to_string(count) + " " + crc + "\n";
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* logMentions;
  };
  // The bytes are chosen to fail one rule each: 2147483648 is one more than the largest int, 1e39
  // is beyond the largest float of about 3.4e38, and 30 bytes end inside the first entry, which
  // runs to byte 36.
  const std::vector<Case> cases = {
      {"empty file", "", "empty"},
      {"cut mid-line", good.substr(0, 30), "cut short"},
      {"end line missing", good.substr(0, good.find("end ")), "end line"},
      {"last newline missing", good.substr(0, good.size() - 1), "cut short"},
      {"flipped byte", flipped, "checksum"},
      {"bad header", "zoki-pref 1\n" + good.substr(13), "first line"},
      {"bad header, checksum fixed", withCrc("zoki-pref 1\n", 0), "first line"},
      {"newer version", withCrc("zoki-prefs 2\n", 0), "version"},
      {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "first line"},
      {"bad line", withCrc("zoki-prefs 1\nint Lock_Hard one\n", 1), "line 2"},
      {"bad key", withCrc("zoki-prefs 1\nint Lock Hard 1\n", 1), "line 2"},
      {"unknown type", withCrc("zoki-prefs 1\nstring Lock_Hard 1\n", 1), "line 2"},
      {"int out of range", withCrc("zoki-prefs 1\nint Lock_Hard 2147483648\n", 1), "line 2"},
      {"float overflow", withCrc("zoki-prefs 1\nfloat SavedVolume 1e39\n", 1), "line 2"},
      {"float nan", withCrc("zoki-prefs 1\nfloat SavedVolume nan\n", 1), "line 2"},
      {"carriage returns", withCrc("zoki-prefs 1\nint Lock_Hard 1\r\n", 1), "line 2"},
      {"duplicate key", withCrc("zoki-prefs 1\nint Lock_Hard 1\nint Lock_Hard 2\n", 2), "twice"},
      {"count mismatch", withCrc("zoki-prefs 1\nint Lock_Hard 1\n", 2), "counts"},
      {"over 1 MiB", std::string(kPrefFileMaxBytes + 1, 'x'), "larger"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, the copy kept in the previous case would push this one to the next number.
    fs::remove_all(Path("prefs.txt.damaged-1"));
    WriteFile(Path(), c.bytes);
    logs_.clear();
    PrefStore store(Path());
    // An entry held in memory must not outlive a damaged load.
    store.SetInt("Control", 2);
    EXPECT_EQ(store.Load(), LoadResult::Damaged);
    EXPECT_TRUE(store.Entries().empty());
    EXPECT_FALSE(fs::exists(Path()));
    EXPECT_EQ(ReadFile(Path("prefs.txt.damaged-1")), c.bytes) << "the kept copy must be the file as it was";
    // Stops the case when there is no error line, because the search below would then dereference
    // the end of logs_.
    ASSERT_EQ(CountLogs(LogLevel::Error), 1u) << AllLogs();
    const std::string& line = std::find_if(logs_.begin(), logs_.end(), [](const auto& l) {
                                return l.first == LogLevel::Error;
                              })->second;
    EXPECT_NE(line.find(c.logMentions), std::string::npos) << line;
    EXPECT_NE(line.find(Path("prefs.txt.damaged-1")), std::string::npos) << line;
  }
}

TEST(PrefFormat, EveryCutAndEverySingleBitFlipIsDetected) {
  const std::string good(kGoldenFile);
  PrefStore::EntryMap entries;
  std::string error;
  // From the empty text up to the whole file less its last newline.
  for (std::size_t length = 0; length < good.size(); ++length) {
    EXPECT_FALSE(ParsePrefs(good.substr(0, length), entries, error)) << "cut to " << length << " bytes";
  }
  for (std::size_t at = 0; at < good.size(); ++at) {
    // The flips also hit the end line, which the checksum does not cover. Bit 5 of a hex digit
    // turns "c" into "C", for example, so the checksum is accepted in lower case alone.
    for (int bit = 0; bit < 8; ++bit) {
      std::string bad = good;
      bad[at] = static_cast<char>(bad[at] ^ (1 << bit));
      EXPECT_FALSE(ParsePrefs(bad, entries, error)) << "byte " << at << " bit " << bit;
      // A failed parse leaves nothing half read behind.
      EXPECT_TRUE(entries.empty());
    }
  }
}

TEST_F(PrefStoreTest, EachDamagedLoadKeepsItsOwnCopy) {
  // Number 2 is already taken, so the first damaged file becomes 1 and the second skips to 3; a
  // kept copy is never overwritten.
  WriteFile(Path("prefs.txt.damaged-2"), "an older copy, kept by hand");
  WriteFile(Path(), "first damaged file");
  EXPECT_EQ(PrefStore(Path()).Load(), LoadResult::Damaged);
  WriteFile(Path(), "second damaged file");
  EXPECT_EQ(PrefStore(Path()).Load(), LoadResult::Damaged);
  EXPECT_EQ(ReadFile(Path("prefs.txt.damaged-1")), "first damaged file");
  EXPECT_EQ(ReadFile(Path("prefs.txt.damaged-2")), "an older copy, kept by hand");
  EXPECT_EQ(ReadFile(Path("prefs.txt.damaged-3")), "second damaged file");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"prefs.txt.damaged-1", "prefs.txt.damaged-2", "prefs.txt.damaged-3"}));
}

TEST_F(PrefStoreTest, UnreadableFileIsLeftInPlaceAndNotOverwritten) {
  // A folder where the file should be cannot be read even by root.
  fs::create_directory(Path());
  WriteFile(Path("prefs.txt/inside"), "x");
  PrefStore store(Path());
  EXPECT_EQ(store.Load(), LoadResult::Unreadable);
  EXPECT_TRUE(store.Entries().empty());
  EXPECT_TRUE(fs::is_directory(Path()));
  EXPECT_EQ(Listing(), std::vector<std::string>{"prefs.txt"}) << "nothing may be moved aside";
  logs_.clear();
  store.SetInt("Control", 1);
  // The folder could be written to, but the store remembers that the last Load could not read what
  // is there and refuses to replace it.
  EXPECT_FALSE(store.Save());
  EXPECT_NE(AllLogs().find("could not be read"), std::string::npos) << AllLogs();

  // Once the problem is gone a new Load lifts the refusal.
  fs::remove_all(Path());
  EXPECT_EQ(store.Load(), LoadResult::Missing);
  store.SetInt("Control", 1);
  EXPECT_TRUE(store.Save()) << AllLogs();
}

TEST_F(PrefStoreTest, FileWithoutReadPermissionIsUnreadable) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  WriteFile(Path(), kGoldenFile);
  ::chmod(Path().c_str(), 0);
  PrefStore store(Path());
  EXPECT_EQ(store.Load(), LoadResult::Unreadable);
  // Replacing a file takes rights on the folder and not on the file, so without the refusal this
  // save could go through and lose the old entries.
  EXPECT_FALSE(store.Save());
  ::chmod(Path().c_str(), 0600);
  // Readable again, the file still has its bytes, and the next Load accepts them.
  EXPECT_EQ(ReadFile(Path()), kGoldenFile);
  EXPECT_EQ(store.Load(), LoadResult::Loaded);
}

// ---- saving ------------------------------------------------------------------------------

TEST_F(PrefStoreTest, SaveCreatesFoldersAndLeavesNoTemporary) {
  // None of the three folders exists yet, so the first Save has to make them; the second has to
  // replace a file that is already there.
  const std::string nested = (dir_ / "a" / "b" / "c" / "prefs.txt").string();
  PrefStore store(nested);
  store.SetInt("HighScore_Easy", 200);
  ASSERT_TRUE(store.Save()) << AllLogs();
  store.SetInt("HighScore_Easy", 201);
  ASSERT_TRUE(store.Save()) << AllLogs();
  EXPECT_TRUE(fs::is_regular_file(nested));
  // One entry in the folder means that neither save left its temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "a" / "b" / "c"), fs::directory_iterator()), 1);
  PrefStore loaded(nested);
  EXPECT_EQ(loaded.Load(), LoadResult::Loaded);
  EXPECT_EQ(loaded.GetInt("HighScore_Easy", 0), 201);
}

TEST_F(PrefStoreTest, LoadRemovesTheTemporaryFilesLeftBySavesThatDidNotFinish) {
  WriteFile(Path(), kGoldenFile);
  // Of a save of this version, of an earlier one (a single name), and names that are not ours.
  WriteFile(Path("prefs.txt.tmp-4242-0"), "zoki-prefs 1\nint HighSc");
  WriteFile(Path("prefs.txt.tmp-17-3"), "");
  WriteFile(Path("prefs.txt.tmp"), "zoki-prefs 1\nint HighSc");
  // Begins like a temporary name but has no "-" and numbers after it, so it belongs to someone
  // else and must stay.
  WriteFile(Path("prefs.txt.tmpfile"), "someone else's");
  WriteFile(Path("prefs.txt.damaged-1"), "kept");
  PrefStore store(Path());
  EXPECT_EQ(store.Load(), LoadResult::Loaded) << AllLogs();
  EXPECT_EQ(store.GetInt("HighScore_Easy", 0), 200);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"prefs.txt", "prefs.txt.damaged-1", "prefs.txt.tmpfile"}));
  EXPECT_EQ(CountLogs(LogLevel::Warning) + CountLogs(LogLevel::Error), 0u) << AllLogs();
  // The removed names appear in one line, in sorted order and with their full paths.
  EXPECT_NE(AllLogs().find("removed " + Path("prefs.txt.tmp") + ", " + Path("prefs.txt.tmp-17-3") + ", " +
                           Path("prefs.txt.tmp-4242-0") + ", left by a save that did not finish"),
            std::string::npos)
      << AllLogs();
}

TEST_F(PrefStoreTest, AReadOnlyFolderLoadsWithoutAWordAboutLeftovers) {
  WriteFile(Path(), kGoldenFile);
  // The lambda runs in a child, so logs_ here is the child's copy, and problems are returned as
  // text rather than checked with EXPECT.
  const std::string problem = OnAReadOnlyMount(dir_.string(), [&] {
    logs_.clear();
    PrefStore store(Path());
    if (store.Load() != LoadResult::Loaded) return "not loaded: " + AllLogs();
    // Leftovers could not be removed on such a mount in any case, so the failure to try is not
    // worth a warning.
    if (CountLogs(LogLevel::Warning) + CountLogs(LogLevel::Error) != 0) return AllLogs();
    store.SetInt("Control", 1);
    if (store.Save()) return std::string("saved on a read-only mount");
    return std::string();
  });
  if (problem == kNoReadOnlyMount) GTEST_SKIP() << problem;
  EXPECT_EQ(problem, "");
  // The read-only mount existed only in the child's namespace; the parent sees the same folder as
  // before.
  EXPECT_EQ(ReadFile(Path()), kGoldenFile);
}

TEST_F(PrefStoreTest, AFifoInPlaceOfTheFileIsRefusedWithoutWaitingForAWriter) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    // Taken without following links, so a link has to remain a link and not turn into the regular
    // file of a save.
    fs::file_type stays;
  } cases[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, fs::file_type::fifo},
      {"a link to a FIFO",
       [this](const std::string& p) {
         ASSERT_EQ(::mkfifo(Path("elsewhere").c_str(), 0644), 0);
         fs::create_symlink(Path("elsewhere"), p);
       },
       fs::file_type::symlink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case made, since mkfifo and create_symlink fail on a name that
    // exists.
    fs::remove(Path());
    fs::remove(Path("elsewhere"));
    c.make(Path());
    logs_.clear();
    PrefStore store(Path());
    EXPECT_EQ(store.Load(), LoadResult::Unreadable);  // before the change: blocked here for ever
    EXPECT_NE(AllLogs().find("it is not a regular file"), std::string::npos) << AllLogs();
    store.SetInt("Control", 1);
    // The load that failed also blocks the save, which would otherwise put a regular file in place
    // of the FIFO or the link.
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(fs::symlink_status(Path()).type(), c.stays);
  }
}

TEST_F(PrefStoreTest, FailedSaveKeepsTheOldFile) {
  WriteFile(Path(), kGoldenFile);
  PrefStore store(Path());
  ASSERT_EQ(store.Load(), LoadResult::Loaded);
  store.SetInt("HighScore_Easy", 999);
  // The extra entries make the text far longer than the 100 bytes allowed below, so the write is
  // sure to stop part way.
  for (int n = 0; n < 50; ++n) store.SetInt("Filler" + std::to_string(n), n);

  {
    SCOPED_TRACE("the temporary file cannot be created (its name is one too long for the folder)");
    // The usual limit for a name is 255 bytes. 250 fit, but ".tmp-" brings them to 255 and the
    // numbers after it go beyond.
    const std::string longName = std::string(250, 'p');
    WriteFile(Path(longName), kGoldenFile);
    PrefStore beside(Path(longName));
    ASSERT_EQ(beside.Load(), LoadResult::Loaded) << AllLogs();
    beside.SetInt("HighScore_Easy", 999);
    logs_.clear();
    EXPECT_FALSE(beside.Save());
    EXPECT_EQ(ReadFile(Path(longName)), kGoldenFile);
    EXPECT_NE(AllLogs().find("cannot create " + Path(longName) + ".tmp-"), std::string::npos) << AllLogs();
    fs::remove(Path(longName));
  }
  {
    SCOPED_TRACE("writing stops part way (the file-size limit stands in for a full disk)");
    // Passing the size limit raises SIGXFSZ, which would end the test program; when it is ignored,
    // the write fails with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    // Only the soft limit goes down, because a process without privileges could not raise the hard
    // one again.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    logs_.clear();
    // The result is checked after the limit is back, since the limit holds for each file this
    // process writes, a test report included.
    const bool saved = store.Save();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(Path()), kGoldenFile);
    EXPECT_EQ(Listing(), std::vector<std::string>{"prefs.txt"}) << "the partial temporary must be removed";
    EXPECT_NE(AllLogs().find("cannot write"), std::string::npos) << AllLogs();
  }
  {
    SCOPED_TRACE("the folder is not writable");
    // Permission bits do not stop root, so this part runs only for other users.
    if (::geteuid() != 0) {
      ::chmod(dir_.c_str(), 0555);
      EXPECT_FALSE(store.Save());
      ::chmod(dir_.c_str(), 0755);
      EXPECT_EQ(ReadFile(Path()), kGoldenFile);
    }
  }
  // A failed save leaves no lasting state: the same store still has its entries and saves them
  // once nothing is in the way.
  EXPECT_TRUE(store.Save()) << AllLogs();
  PrefStore loaded(Path());
  EXPECT_EQ(loaded.Load(), LoadResult::Loaded);
  EXPECT_EQ(loaded.GetInt("HighScore_Easy", 0), 999);
}

TEST_F(PrefStoreTest, DamagedFileThatCannotBeMovedIsKeptAsideBeforeTheNextSave) {
  if (::geteuid() == 0) GTEST_SKIP() << "root can rename in a read-only folder";
  WriteFile(Path(), "damaged");
  ::chmod(dir_.c_str(), 0555);
  PrefStore store(Path());
  // Reported as damaged although the file could not be moved; the store has to remember that it is
  // still in place.
  EXPECT_EQ(store.Load(), LoadResult::Damaged);
  store.SetInt("Control", 1);
  // Saving now would overwrite the damaged file before a copy of it was kept, so the save fails.
  EXPECT_FALSE(store.Save());
  ::chmod(dir_.c_str(), 0755);
  EXPECT_EQ(ReadFile(Path()), "damaged");
  // With the folder writable again, Save first moves the damaged file aside and then writes,
  // without a new Load.
  EXPECT_TRUE(store.Save()) << AllLogs();
  EXPECT_EQ(ReadFile(Path("prefs.txt.damaged-1")), "damaged");
  PrefStore loaded(Path());
  EXPECT_EQ(loaded.Load(), LoadResult::Loaded);
  EXPECT_EQ(loaded.GetInt("Control", 0), 1);
}

// ---- two programs on one folder, and kills -----------------------------------------------

TEST_F(PrefStoreTest, TwoProgramsSavingInOneFolderSaveWholeFilesOneAfterTheOther) {
  // Two savers start as the game does (a load, which clears leftovers) and save in a loop, while
  // this process reads the file over and over: every read must be one whole save.
  constexpr int kSaves = 150;
  pid_t savers[2];
  for (std::int32_t writer = 1; writer <= 2; ++writer) {
    savers[writer - 1] = ::fork();
    ASSERT_GE(savers[writer - 1], 0);
    if (savers[writer - 1] == 0) {
      PrefStore store(Path());
      store.Load();
      bool ok = true;
      for (std::int32_t generation = 1; generation <= kSaves; ++generation) {
        // Save stands before && so that it is called even after an earlier failure.
        SetWholeSave(store, writer, generation);
        ok = store.Save() && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
  }
  // The highest generation seen, by writer number; the writers are 1 and 2, so slot 0 stays
  // unused.
  std::int32_t last[3] = {0, 0, 0};
  int reads = 0;
  int running = 2;
  std::string problem;
  while (running > 0 && problem.empty()) {
    std::string bytes;
    // The file is missing until the first save is done, and that is not a problem.
    if (ReadIfThere(Path(), bytes)) {
      ++reads;
      PrefEntries entries;
      std::string error;
      if (!ParsePrefs(bytes, entries, error)) {
        problem = "read " + std::to_string(reads) + ": " + error;
      } else if (const std::string whole = WholeSaveProblem(entries); !whole.empty()) {
        problem = "read " + std::to_string(reads) + ": " + whole;
      } else {
        const std::int32_t writer = entries.at("Writer").i;
        const std::int32_t generation = entries.at("Generation").i;
        // Generations rise only within one writer. Writer 1 at 5 followed by writer 2 at 3 is
        // fine, but writer 1 at 4 after that means an old save replaced a newer one.
        if (writer < 1 || writer > 2 || generation < last[writer]) problem = "an older save came back";
        last[writer] = std::max(last[writer], generation);
      }
    }
    running = 0;
    for (pid_t& saver : savers) {
      if (saver <= 0) continue;
      int status = 0;
      // WNOHANG returns 0 at once while the saver still runs, so the reading goes on beside it.
      const pid_t done = ::waitpid(saver, &status, WNOHANG);
      if (done == 0) {
        ++running;
      } else {
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) problem = "a saver's save failed:\n" + AllLogs();
        // Marks the saver as collected, so it is neither waited for again nor killed below, where
        // its number might belong to another process.
        saver = 0;
      }
    }
  }
  // Reached with savers still running when a problem ended the loop early; they must be gone
  // before the folder is removed.
  for (const pid_t saver : savers) {
    if (saver > 0) {
      ::kill(saver, SIGKILL);
      ::waitpid(saver, nullptr, 0);
    }
  }
  EXPECT_EQ(problem, "");
  // Without a single read the loop would have proved nothing.
  EXPECT_GT(reads, 0);
  EXPECT_EQ(Listing(), std::vector<std::string>{"prefs.txt"});
  PrefStore after(Path());
  ASSERT_EQ(after.Load(), LoadResult::Loaded) << AllLogs();
  EXPECT_EQ(WholeSaveProblem(after.Entries()), "");
  // Either saver may come last, but its final save is generation 150, so the file must hold that
  // number.
  EXPECT_EQ(after.GetInt("Generation", 0), kSaves);
}

TEST_F(PrefStoreTest, KilledAtAnyMomentOfSavingTheNextStartFindsTheLastSaveOrTheOneAfterWhole) {
  // A saver is killed at a random moment of its loop of saves, again and again; each start
  // after a kill must load a whole file holding at least every save the saver had finished.
  constexpr int kKills = 30;
  // A fixed seed repeats the same choices, though the moment of each kill still depends on the
  // system's timing.
  std::mt19937 random(16);
  std::int32_t finished = 0;  // the generation the file held at the last start
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
      ::close(acks[0]);
      PrefStore store(Path());
      store.Load();
      // Goes on from the generation in the file, so the numbers keep rising from one kill to the
      // next.
      for (std::int32_t generation = store.GetInt("Generation", 0) + 1;; ++generation) {
        SetWholeSave(store, 1, generation);
        const char saved = 1;
        // The byte is sent only after Save has returned, so each one the parent reads stands for a
        // finished save.
        if (!store.Save() || ::write(acks[1], &saved, 1) != 1) ::_exit(1);
      }
    }
    ::close(acks[1]);
    // Let it finish one to three saves, then kill it somewhere in the next few milliseconds.
    const int wanted = 1 + static_cast<int>(random() % 3);
    int acknowledged = 0;
    // Also ends when the saver dies early: the parent has closed its writing side, so read then
    // returns 0.
    for (char byte = 0; acknowledged < wanted && ::read(acks[0], &byte, 1) == 1;) ++acknowledged;
    // Up to 3,000,000 nanoseconds, which is 3 ms, so the kill can fall into any step of a save.
    const timespec pause{0, static_cast<long>(random() % 3000000)};
    ::nanosleep(&pause, nullptr);
    ::kill(saver, SIGKILL);
    int status = 0;
    ::waitpid(saver, &status, 0);
    ::close(acks[0]);
    // A saver whose save failed leaves by _exit and not by a signal, which tells it from one that
    // was killed.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself: a save failed\n" << AllLogs();
    ASSERT_EQ(acknowledged, wanted);

    logs_.clear();
    PrefStore restart(Path());
    ASSERT_EQ(restart.Load(), LoadResult::Loaded) << AllLogs();
    EXPECT_EQ(WholeSaveProblem(restart.Entries()), "");
    const std::int32_t generation = restart.GetInt("Generation", 0);
    // If the file held 10 at the last start and 2 saves were acknowledged, it must now hold at
    // least 12. More is fine, because the saver goes on until the kill arrives.
    EXPECT_GE(generation, finished + wanted);
    finished = generation;
    EXPECT_EQ(Listing(), std::vector<std::string>{"prefs.txt"}) << "leftovers are cleared at the start";
    EXPECT_EQ(CountLogs(LogLevel::Warning) + CountLogs(LogLevel::Error), 0u) << AllLogs();
  }
}

TEST_F(PrefStoreTest, WhileAnotherProgramHoldsTheFolderItsTemporaryStaysAndASaveGivesUpInOneLine) {
  WriteFile(Path(), kGoldenFile);
  WriteFile(Path("prefs.txt.tmp-1-0"), "zoki-prefs 1\nint Hi");  // that program's save under way
  // The lock belongs to this opening of the folder, so it keeps the store out just as another
  // program's would, although both are in one process.
  const int other = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);

  // Waits at most 50 ms for the folder, which keeps the failing save below short.
  PrefStore store(std::make_unique<DurableFile>(Path(), 0644, std::chrono::milliseconds(50)));
  // Reading does not need the folder to itself; only the clearing of leftovers is left undone.
  EXPECT_EQ(store.Load(), LoadResult::Loaded) << AllLogs();
  EXPECT_TRUE(fs::exists(Path("prefs.txt.tmp-1-0")));
  EXPECT_NE(AllLogs().find("left the temporary files beside " + Path() + " alone"), std::string::npos) << AllLogs();
  store.SetInt("HighScore_Easy", 201);
  logs_.clear();
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(ReadFile(Path()), kGoldenFile);
  // The save that gives up writes one line in all, and the index below relies on there being one.
  ASSERT_EQ(logs_.size(), 1u) << AllLogs();
  EXPECT_NE(logs_[0].second.find("cannot save to " + Path() + ": the folder " + dir_.string() +
                                 " is in use by another program"),
            std::string::npos)
      << logs_[0].second;

  ::close(other);  // that program's save is over (or it died)
  EXPECT_TRUE(store.Save()) << AllLogs();
  // The folder is free now, so a load can clear the other program's leftover, and the file is
  // alone afterwards.
  EXPECT_EQ(PrefStore(Path()).Load(), LoadResult::Loaded);
  EXPECT_EQ(Listing(), std::vector<std::string>{"prefs.txt"});
}

// The store's rules over a storage that fails on order, so they hold whatever the storage is (and
// are checked also where the file system cannot be made to fail, as under root).
TEST_F(PrefStoreTest, SavingNeverReplacesProgressItCouldNotReadOrKeepAside) {
  struct Case {
    const char* what;
    bool unreadable;      // the stored text cannot be read at load
    bool failKeepAside;   // the damaged text cannot be kept aside (until the fault goes)
    bool failWrites;      // every write fails (until the fault goes)
    LoadResult loaded;
    bool savedWhileFaulty;
    bool savedAfter;      // after the fault goes, without a new Load
  } cases[] = {
      {"unreadable", true, false, false, LoadResult::Unreadable, false, false},
      {"damaged, cannot be kept aside", false, true, false, LoadResult::Damaged, false, true},
      {"writes fail", false, false, true, LoadResult::Loaded, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto owned = std::make_unique<MemoryStorage>();
    // Taken before the storage moves into the store, so the test can switch faults on and off
    // while the store owns it.
    MemoryStorage& storage = *owned;
    storage.exists = true;
    storage.text = c.loaded == LoadResult::Damaged ? std::string("damaged") : std::string(kGoldenFile);
    storage.unreadable = c.unreadable;
    storage.failKeepAside = c.failKeepAside;
    storage.failWrites = c.failWrites;
    const std::string before = storage.text;
    PrefStore store(std::move(owned));
    EXPECT_EQ(store.Load(), c.loaded);
    store.SetInt("Control", 2);
    EXPECT_EQ(store.Save(), c.savedWhileFaulty);
    EXPECT_EQ(storage.text, before) << "what was stored must be untouched";
    // writes counts the writes that succeeded, so it is still 0 in the case where writing itself
    // fails.
    EXPECT_EQ(storage.writes, 0);

    // The faults go without a new Load. The unreadable case stays refused, because the store still
    // does not know what is stored there, while the other two can go ahead.
    storage.unreadable = storage.failKeepAside = storage.failWrites = false;
    EXPECT_EQ(store.Save(), c.savedAfter);
    if (c.savedAfter) {
      EXPECT_EQ(storage.writes, 1);
      EXPECT_NE(storage.text.find("int Control 2\n"), std::string::npos) << storage.text;
    }
    if (c.failKeepAside) {
      // The damaged text was kept aside once, as part of the save that then replaced it.
      EXPECT_EQ(storage.keptAside, std::vector<std::string>{"damaged"});
    }
  }
}

}  // namespace
}  // namespace zoki
