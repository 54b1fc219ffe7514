// The preference store: integer and float entries under string keys, kept in one small text
// file in the data folder. It is the only state that outlives a scene, so it must never lose a
// player's progress. docs/saved-data.md describes the file for players and developers.
//
// The file (every line ends in '\n', nothing follows the last one):
//
//   zoki-prefs 1                 format name and version
//   int HighScore_Easy 200       one line per entry, in key order: type, key, value
//   float SavedVolume 0.3        floats in the shortest decimal form that reads back bit-exact
//   end 2 1a2b3c4d               entry count and CRC-32 (zlib's) of every byte before this line
//
// Keys are 1 to 64 characters from letters, digits, '_', '.' and '-'. Floats must be finite.
//
// Saving is atomic: the entries go to "<file>.tmp" in the same folder, which is flushed to disk
// and renamed over the old file; then the folder itself is flushed. A crash at any moment leaves
// either the old file or the new one, never a mix, and a failed Save leaves the old file as it was.
//
// Loading never crashes and never throws away a file:
// - no file: no entries (the callers supply their defaults), Missing;
// - a damaged file (bad header, bad line, wrong count or checksum, over 1 MiB, an unknown version):
//   one log line, the file is renamed to "<file>.damaged-N" (the first N not yet taken, so earlier
//   copies are never overwritten), no entries, Damaged. If it cannot be renamed, Save tries again
//   first and does not save while that fails, so the damaged file is never overwritten;
// - a file that exists but cannot be read (permissions, I/O error, a folder in its place): one log
//   line, no entries, the file stays where it is, Unreadable. Save then refuses to replace it
//   (returns false and logs why) until a later Load finds the file readable (or gone), so that a
//   passing fault never turns into a file of defaults written over the player's progress.
//
// A type mismatch reads as absent: GetInt on a float entry returns the fallback, and so does
// GetFloat on an int entry. Set replaces an entry of either type.
//
// One thread: the frame thread owns the store; nothing here locks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace zoki {

/// The file name the program uses inside its data folder.
inline constexpr std::string_view kPrefFileName = "prefs.txt";

/// Files larger than this are treated as damaged rather than read.
inline constexpr std::size_t kPrefFileMaxBytes = std::size_t{1} << 20;

/// The longest key the store accepts.
inline constexpr std::size_t kPrefKeyMaxLength = 64;

class PrefStore {
 public:
  enum class Type { Int, Float };
  struct Entry {
    Type type = Type::Int;
    std::int32_t i = 0;  // the value of an Int entry; 0 for a Float entry
    float f = 0.0f;      // the value of a Float entry; 0 for an Int entry
  };
  using EntryMap = std::map<std::string, Entry, std::less<>>;

  /// A store backed by filePath. Nothing is read until Load.
  explicit PrefStore(std::string filePath);
  /// A store in memory only: Load keeps the entries and reports Loaded, Save writes nothing and
  /// succeeds. For tests and benchmarks.
  PrefStore();

  enum class LoadResult { Missing, Loaded, Damaged, Unreadable };
  /// Replaces the entries with the file's (none unless Loaded) and removes a temporary file left
  /// by an interrupted Save.
  LoadResult Load();

  bool HasKey(std::string_view key) const;
  /// The int stored under key, or fallback when there is none or the entry is a float.
  std::int32_t GetInt(std::string_view key, std::int32_t fallback) const;
  /// The float stored under key, or fallback when there is none or the entry is an int.
  float GetFloat(std::string_view key, float fallback) const;
  /// Stores value under key; a key outside the allowed set is refused with a log line.
  void SetInt(std::string_view key, std::int32_t value);
  /// Stores value under key; a bad key or a value that is not finite is refused with a log line.
  void SetFloat(std::string_view key, float value);
  /// Removes the entry under key, if any.
  void DeleteKey(std::string_view key);

  /// Writes the entries to the file now. False, with a log line naming the path and the system's
  /// reason, when they could not be written; the old file is then untouched.
  bool Save();

  /// Every entry, in key order.
  const EntryMap& Entries() const { return entries_; }
  /// The backing file; empty for a store in memory.
  const std::string& FilePath() const { return filePath_; }

  /// True when key is 1..64 characters of letters, digits, '_', '.' and '-'.
  static bool IsValidKey(std::string_view key);

 private:
  bool KeepDamagedAside();

  std::string filePath_;
  EntryMap entries_;
  // Set when Load found a file it could not read: Save must not replace it.
  bool unreadableOnDisk_ = false;
  // Set when Load found a damaged file but could not rename it: Save retries before writing.
  bool damagedOnDisk_ = false;
};

/// The file's text for these entries (the format above). Load's parser reads it back exactly.
std::string FormatPrefs(const PrefStore::EntryMap& entries);

/// Parses a whole file. On success fills entries and returns true; otherwise leaves entries
/// empty, puts a one-line reason into error ("line 3: bad value") and returns false.
bool ParsePrefs(std::string_view text, PrefStore::EntryMap& entries, std::string& error);

/// CRC-32 as zlib computes it (reflected, polynomial 0xEDB88320), for the file's last line.
std::uint32_t PrefsCrc32(std::string_view bytes);

}  // namespace zoki
