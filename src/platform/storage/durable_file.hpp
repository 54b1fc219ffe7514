// The saved progress as a file on a POSIX file system, replaced so that a crash or a power cut at
// any moment leaves either the old file or the new one, whole:
//
//   write "<file>.tmp-<pid>-<n>" (a new name, created exclusively) in the same folder, fsync it,
//   rename it over "<file>", fsync the folder.
//
// Two programs may share the data folder (a second copy of the game, a script run beside it).
// Each save holds the folder's lock (flock on the folder itself) from before its temporary file
// exists until the folder is flushed, so saves in one folder happen one after the other and every
// temporary file found while holding the lock is a leftover of a save that did not finish (its
// program died; the kernel let go of its lock). A save waits for another program's save; past
// `lockWait` it gives up, saying the folder is in use, and the old file stays as it was.
//
// A damaged file is kept aside as "<file>.damaged-N", the first N not yet taken (link() refuses
// an existing name, so an earlier copy is never overwritten). The folder and its parents are
// made at the first Replace.
#pragma once

#include <chrono>
#include <string>

#include "platform/storage/text_storage.hpp"

namespace zoki {

class DurableFile final : public TextStorage {
 public:
  /// Long enough for any save another program has under way; a lock held longer than this is
  /// not a save but a program stuck while saving.
  static constexpr std::chrono::milliseconds kDefaultLockWait{5000};

  /// `mode` is the new file's permission bits (0600 for a file only its owner may read).
  explicit DurableFile(std::string path, unsigned mode = 0644,
                       std::chrono::milliseconds lockWait = kDefaultLockWait)
      : path_(std::move(path)), lockWait_(lockWait), mode_(mode) {}

  const std::string& Name() const override { return path_; }
  ReadOutcome Read(std::size_t limit, std::string& text, std::string& failure) override;
  WriteOutcome Replace(std::string_view text, std::string& failure) override;
  bool KeepAside(std::string& keptAs, std::string& failure) override;
  std::string RemoveLeftovers(bool& failed) override;

 private:
  std::string path_;
  std::chrono::milliseconds lockWait_;
  unsigned mode_;
};

}  // namespace zoki
