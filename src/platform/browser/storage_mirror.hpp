// Saved progress in the browser: the data folder lives in the page's memory file system, and
// every file in it is mirrored into the page's local storage, so that it survives a reload and a
// closed tab.
//
// The preference store works on the folder exactly as on the desktop: the same file, the same
// format and checksum, the same atomic save and the same rules for a damaged file (kept aside as
// prefs.txt.damaged-N, which is mirrored too). Restore puts the stored files back into the folder
// before the store loads; Sync, once a frame, writes each file that changed since the last Sync
// and removes the entries of files that have gone. Each entry holds a file's bytes one character
// a byte, under "<prefix><file name>".
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace zoki::browser {

class StorageMirror {
 public:
  StorageMirror(std::string folder, std::string prefix);

  /// Writes the stored files into the folder (made if missing); the number of files restored.
  int Restore();
  /// Mirrors what changed in the folder since the last Sync or Restore; false when the browser
  /// refused a write (storage full or switched off), which is logged once.
  bool Sync();

  const std::string& folder() const { return folder_; }

 private:
  struct Stamp {
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const Stamp&) const = default;
  };
  std::map<std::string, Stamp> Scan() const;

  std::string folder_;
  std::string prefix_;
  std::map<std::string, Stamp> known_;
  bool warned_ = false;
};

}  // namespace zoki::browser
