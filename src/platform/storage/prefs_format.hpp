// The preference file's text: its entries, how they are written, how they are read back and the
// checksum that tells a whole file from a damaged one. Pure code: no files, no clock, no log.
//
// The file (every line ends in '\n', nothing follows the last one):
//
//   zoki-prefs 1                 format name and version
//   int HighScore_Easy 200       one line per entry, in key order: type, key, value
//   float SavedVolume 0.3        floats in the shortest decimal form that reads back bit-exact
//   end 2 1a2b3c4d               entry count and CRC-32 (zlib's) of every byte before this line
//
// Keys are 1 to 64 characters from letters, digits, '_', '.' and '-'. Floats must be finite.
// docs/saved-data.md describes the file for players and developers.
#pragma once

#include <cstddef>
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

enum class PrefType { Int, Float };

struct PrefEntry {
  PrefType type = PrefType::Int;
  std::int32_t i = 0;  // the value of an Int entry; 0 for a Float entry
  float f = 0.0f;      // the value of a Float entry; 0 for an Int entry
};

using PrefEntries = std::map<std::string, PrefEntry, std::less<>>;

/// True when key is 1..64 characters of letters, digits, '_', '.' and '-'.
bool IsValidPrefKey(std::string_view key);

/// The file's text for these entries (the format above). ParsePrefs reads it back exactly.
std::string FormatPrefs(const PrefEntries& entries);

/// Parses a whole file. On success fills entries and returns true; otherwise leaves entries
/// empty, puts a one-line reason into error ("line 3: bad value") and returns false.
bool ParsePrefs(std::string_view text, PrefEntries& entries, std::string& error);

/// CRC-32 as zlib computes it (reflected, polynomial 0xEDB88320), for the file's last line.
std::uint32_t PrefsCrc32(std::string_view bytes);

}  // namespace zoki
