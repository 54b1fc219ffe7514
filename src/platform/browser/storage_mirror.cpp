/*
 * Keeps browser storage in step with a folder by comparing two scans: known_ holds the stamps last
 * mirrored, and a fresh scan shows what is new, changed or gone. Restore belongs before the first
 * Sync, since it sets known_ to the files it has just put there, which then are not written back.
 * Sync ends by making its own scan the new known_.
 */
#include "platform/browser/storage_mirror.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/log.hpp"

extern "C" {
// library_zoki.js
int zoki_storage_restore(const char* folder, const char* prefix);
int zoki_storage_put(const char* key, const char* data, int size);
void zoki_storage_remove(const char* key);
}

namespace zoki::browser {

StorageMirror::StorageMirror(std::string folder, std::string prefix)
    : folder_(std::move(folder)), prefix_(std::move(prefix)) {}

int StorageMirror::Restore() {
  ::mkdir(folder_.c_str(), 0755);
  const int n = zoki_storage_restore(folder_.c_str(), prefix_.c_str());
  known_ = Scan();
  return n;
}

std::map<std::string, StorageMirror::Stamp> StorageMirror::Scan() const {
  std::map<std::string, Stamp> out;
  DIR* dir = ::opendir(folder_.c_str());
  if (!dir) return out;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // Only regular files are mirrored; one that vanishes between readdir and stat is skipped.
    if (::stat((folder_ + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // The inode can reveal a save that renames a new file into place even when size and time
    // match. Seconds and nanoseconds merge into one number: 2 s and 5 ns give 2000000005.
    out[name] = Stamp{static_cast<std::uint64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
                      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  }
  ::closedir(dir);
  return out;
}

bool StorageMirror::Sync() {
  std::map<std::string, Stamp> now = Scan();
  // An unchanged folder ends here, before any file is opened.
  if (now == known_) return true;
  bool ok = true;
  for (auto& [name, stamp] : now) {
    auto it = known_.find(name);
    if (it != known_.end() && it->second == stamp) continue;
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || zoki_storage_put((prefix_ + name).c_str(), bytes.data(), static_cast<int>(bytes.size())) == 0) {
      ok = false;
      if (!warned_) {
        LogError("saved data: the browser refused to store " + name +
                 " (storage full or switched off); progress lasts only until the page closes");
      }
      warned_ = true;
      stamp = Stamp{};  // differs from any real file: tried again at the next Sync
    }
  }
  for (const auto& [name, stamp] : known_) {
    if (!now.count(name)) zoki_storage_remove((prefix_ + name).c_str());
  }
  known_ = std::move(now);
  return ok;
}

}  // namespace zoki::browser
