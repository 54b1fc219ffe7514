// The preference store: integer and float entries under string keys. It is the only state that
// outlives a scene, so it must never lose a player's progress. The entries live in memory; the
// text they are saved as (prefs_format.hpp) goes to a TextStorage: the durable file in the data
// folder on the desktop (durable_file.hpp), the page's storage in a browser.
//
// Loading never crashes and never throws away saved progress:
// - nothing stored: no entries (the callers supply their defaults), Missing;
// - a damaged text (bad header, bad line, wrong count or checksum, over 1 MiB, an unknown version):
//   one log line, the text is kept aside ("<file>.damaged-N", never overwritten), no entries,
//   Damaged. If it cannot be kept aside, Save tries again first and does not save while that
//   fails, so the damaged text is never overwritten;
// - a text that exists but cannot be read (permissions, I/O error, a folder in its place): one
//   log line, no entries, the text stays where it is, Unreadable. Save then refuses to replace it
//   (returns false and logs why) until a later Load finds it readable (or gone), so that a
//   passing fault never turns into a file of defaults written over the player's progress.
//
// A type mismatch reads as absent: GetInt on a float entry returns the fallback, and so does
// GetFloat on an int entry. Set replaces an entry of either type.
//
// One thread: the frame thread owns the store; nothing here locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/storage/prefs_format.hpp"
#include "platform/storage/text_storage.hpp"

namespace zoki {

class PrefStore {
 public:
  using Type = PrefType;
  using Entry = PrefEntry;
  using EntryMap = PrefEntries;

  /// A store saved to `storage`. Nothing is read until Load.
  explicit PrefStore(std::unique_ptr<TextStorage> storage);
  /// A store saved to the durable file at filePath.
  explicit PrefStore(std::string filePath);
  /// A store in memory only: Load keeps the entries and reports Loaded, Save writes nothing and
  /// succeeds. For tests and benchmarks, and wherever progress must not be kept.
  PrefStore();
  ~PrefStore();
  PrefStore(PrefStore&&) noexcept;
  PrefStore& operator=(PrefStore&&) noexcept;

  enum class LoadResult { Missing, Loaded, Damaged, Unreadable };
  /// Replaces the entries with the stored ones (none unless Loaded) and clears what an
  /// interrupted Save left behind.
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

  /// Writes the entries to the storage now. False, with a log line naming where and why, when
  /// they could not be written; what was stored before is then untouched.
  bool Save();

  /// Every entry, in key order.
  const EntryMap& Entries() const { return entries_; }
  /// Where the entries are saved (the file's path); empty for a store in memory.
  const std::string& FilePath() const;

  /// True when key is 1..64 characters of letters, digits, '_', '.' and '-'.
  static bool IsValidKey(std::string_view key) { return IsValidPrefKey(key); }

 private:
  bool KeepDamagedAside();

  std::unique_ptr<TextStorage> storage_;
  EntryMap entries_;
  // Set when Load found a text it could not read: Save must not replace it.
  bool unreadableOnDisk_ = false;
  // Set when Load found a damaged text but could not keep it aside: Save retries before writing.
  bool damagedOnDisk_ = false;
};

}  // namespace zoki
