/*
 * Carries the preference text between the store and one local-storage key through the page's
 * JavaScript functions, and turns their integer results into the TextStorage outcomes. No text is
 * cached here, so each call works on what the browser holds at that moment. KeepAside moves the
 * text to a numbered name, which leaves the key free for a later Replace.
 */
#include "platform/browser/page_storage.hpp"

#include <cstdlib>

extern "C" {
// library_zoki.js. Read: 0 missing, 1 read (*text malloc'd, *size bytes), -1 the storage cannot
// be read, -2 larger than `limit`. Write and copy: 1 done, 0 refused. Each sets `why` (a
// sentence, at most `whyCap` bytes) when it fails.
int zoki_storage_read(const char* key, double limit, char** text, int* size, char* why, int whyCap);
int zoki_storage_write(const char* key, const char* data, int size, char* why, int whyCap);
int zoki_storage_has(const char* key);
int zoki_storage_move(const char* from, const char* to, char* why, int whyCap);
}

namespace zoki::browser {

namespace {
constexpr int kWhyCap = 256;
}

// Only Unreadable fills failure, and text is assigned only on Read; otherwise the caller's strings
// stay as they were.
TextStorage::ReadOutcome PageStorage::Read(std::size_t limit, std::string& text, std::string& failure) {
  char* data = nullptr;
  int size = 0;
  char why[kWhyCap] = "";
  const int got = zoki_storage_read(key_.c_str(), static_cast<double>(limit), &data, &size, why, kWhyCap);
  if (got == 0) return ReadOutcome::Missing;
  if (got == -2) return ReadOutcome::TooLarge;
  if (got != 1) {
    failure = std::string("cannot read the browser's storage: ") + why;
    return ReadOutcome::Unreadable;
  }
  // Copying by size keeps zero bytes within the text; the buffer can be freed only afterwards.
  text.assign(data, static_cast<std::size_t>(size));
  std::free(data);
  return ReadOutcome::Read;
}

TextStorage::WriteOutcome PageStorage::Replace(std::string_view text, std::string& failure) {
  char why[kWhyCap] = "";
  if (zoki_storage_write(key_.c_str(), text.data(), static_cast<int>(text.size()), why, kWhyCap) == 1) {
    return WriteOutcome::Written;
  }
  failure = std::string("the browser refused to store it (") + why + "); the old text is unchanged";
  return WriteOutcome::Failed;
}

bool PageStorage::KeepAside(std::string& keptAs, std::string& failure) {
  for (int n = 1; n < 1000; ++n) {
    const std::string name = key_ + ".damaged-" + std::to_string(n);
    // With .damaged-1 and .damaged-2 taken, n reaches 3; a refused move then ends the search
    // instead of trying 4.
    if (zoki_storage_has(name.c_str())) continue;
    char why[kWhyCap] = "";
    if (zoki_storage_move(key_.c_str(), name.c_str(), why, kWhyCap) != 1) {
      failure = std::string("cannot keep it aside as ") + name + ": " + why;
      return false;
    }
    keptAs = name;
    return true;
  }
  failure = "cannot keep it aside: 999 damaged copies are kept already";
  return false;
}

}  // namespace zoki::browser
