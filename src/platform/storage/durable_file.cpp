#include "platform/storage/durable_file.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace zoki {
namespace {

// A save's temporary file is "<file>.tmp-<pid>-<n>"; earlier versions of the game used
// "<file>.tmp", and a leftover of that name is cleared too.
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::string_view kTempSeparator = "-";
constexpr std::string_view kDamagedSuffix = ".damaged-";
// Enough for years of damaged files; past this something else is wrong and we stop looking.
constexpr int kMaxDamagedCopies = 9999;

std::string SysError(int err) { return std::generic_category().message(err); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder, open, and locked against the saves of other programs for as long as this lives.
class LockedFolder {
 public:
  LockedFolder() = default;
  ~LockedFolder() {
    if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
  }
  LockedFolder(const LockedFolder&) = delete;
  LockedFolder& operator=(const LockedFolder&) = delete;

  enum class Outcome { Locked, InUse, CannotOpen };
  /// Opens the folder and takes its lock, waiting up to `wait` for another program's save.
  /// CannotOpen and InUse leave the reason in `failure`.
  Outcome Open(const std::string& folder, std::chrono::milliseconds wait, std::string& failure) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
      failure = "cannot open folder " + folder + ": " + SysError(errno);
      return Outcome::CannotOpen;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    constexpr std::chrono::microseconds pause{500};
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return Outcome::Locked;
      if (errno == EINTR) continue;
      // A file system without such locks (ENOLCK, EINVAL, ENOTSUP): there is nothing to wait
      // for, and saving goes on as it would with one program.
      if (errno != EWOULDBLOCK) return Outcome::Locked;
      if (std::chrono::steady_clock::now() >= deadline) {
        failure = "the folder " + folder + " is in use by another program, whose save there has not finished after " +
                  std::to_string(wait.count()) + " ms";
        return Outcome::InUse;
      }
      // A save takes milliseconds. Looking often matters: a program saving again and again
      // leaves the lock free only between its saves.
      const timespec delay{0, static_cast<long>(std::chrono::nanoseconds(pause).count())};
      ::nanosleep(&delay, nullptr);
    }
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Creates a temporary file beside path under a name no other save uses: this process's id and a
// count. A file of that name already there (a leftover of a dead program with the same id) is
// passed over, never reused.
int CreateTemporary(const std::string& path, mode_t mode, std::string& temp, std::string& failure) {
  static std::atomic<unsigned> count{0};
  constexpr int kTries = 100;
  for (int tried = 0; tried < kTries; ++tried) {
    temp = path + std::string(kTempSuffix) + std::string(kTempSeparator) + std::to_string(::getpid()) +
           std::string(kTempSeparator) + std::to_string(count++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      failure = "cannot create " + temp + ": " + SysError(errno) + "; the old file is unchanged";
      return -1;
    }
  }
  failure = "cannot create a temporary file beside " + path + ": " + std::to_string(kTries) +
            " names were taken; the old file is unchanged";
  return -1;
}

// mkdir -p. On failure returns false and sets failure to a readable reason.
bool MakeFolders(const std::string& folder, std::string& failure) {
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

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes a rename or a new name in the open folder durable. Some file systems cannot flush a
// folder and say so with EINVAL or ENOTSUP; there is nothing more to do there, so that counts as
// done.
bool FlushFolder(int folderFd, const std::string& folder, std::string& failure) {
  if (::fsync(folderFd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS) {
    failure = "cannot flush folder " + folder + ": " + SysError(errno);
    return false;
  }
  return true;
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
    if (linkErr != EPERM && linkErr != ENOSYS && linkErr != ENOTSUP && linkErr != EOPNOTSUPP &&
        linkErr != EMLINK && linkErr != EXDEV) {
      failure = "cannot rename it to " + candidate + ": " + SysError(linkErr);
      return false;
    }
    struct stat st {};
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

}  // namespace

// Reads at most `limit` bytes (plus one byte, to notice a larger file). The file is opened without
// waiting, so that a FIFO or a device in its place is refused instead of blocking start-up; for
// a regular file O_NONBLOCK changes nothing.
TextStorage::ReadOutcome DurableFile::Read(std::size_t limit, std::string& text, std::string& failure) {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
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
    if (text.size() > limit) {
      outcome = ReadOutcome::TooLarge;
      break;
    }
  }
  ::close(fd);
  return outcome;
}

bool DurableFile::KeepAside(std::string& keptAs, std::string& failure) {
  // Under the lock: another program's save must not land between the new name and the removal
  // of the old one.
  // A folder that cannot be opened (no read permission) can neither be locked nor flushed, but
  // the file in it can still be renamed.
  const std::string folder = FolderOf(path_);
  LockedFolder locked;
  std::string folderFailure;
  const LockedFolder::Outcome lock = locked.Open(folder, lockWait_, folderFailure);
  if (lock == LockedFolder::Outcome::InUse) {
    failure = folderFailure;
    return false;
  }
  if (!MoveAside(path_, keptAs, failure)) return false;
  std::string flushFailure;
  if (lock == LockedFolder::Outcome::Locked) FlushFolder(locked.fd(), folder, flushFailure);  // best effort
  return true;
}

std::string DurableFile::RemoveLeftovers(bool& failed) {
  failed = false;
  const std::string folder = FolderOf(path_);
  std::string failure;
  LockedFolder locked;
  switch (locked.Open(folder, lockWait_, failure)) {
    case LockedFolder::Outcome::Locked:
      break;
    case LockedFolder::Outcome::InUse:
      failed = true;
      return "left the temporary files beside " + path_ + " alone: " + failure;
    case LockedFolder::Outcome::CannotOpen:
      // No folder yet, or one that cannot be listed: no leftover can be told apart in it.
      return {};
  }
  // With the lock held no other program is saving here, so every temporary file is a leftover
  // of a save that did not finish.
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return {};
  const std::string base = BaseName(path_);
  const std::string oldName = base + std::string(kTempSuffix);
  const std::string prefix = oldName + std::string(kTempSeparator);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == oldName || name.substr(0, prefix.size()) == prefix) names.emplace_back(name);
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());

  std::string removed;
  std::string refused;
  const std::string where = folder == "." ? std::string() : folder == "/" ? folder : folder + "/";
  for (const std::string& name : names) {
    if (::unlinkat(locked.fd(), name.c_str(), 0) == 0) {
      removed += (removed.empty() ? "" : ", ") + where + name;
    } else if (errno != ENOENT) {
      failed = true;
      refused += (refused.empty() ? "" : "; ") + where + name + ": " + SysError(errno);
    }
  }
  std::string report;
  if (!removed.empty()) report = "removed " + removed + ", left by a save that did not finish";
  if (!refused.empty()) {
    report += (report.empty() ? "" : "; ") + std::string("cannot remove what a save that did not finish left: ") + refused;
  }
  return report;
}

TextStorage::WriteOutcome DurableFile::Replace(std::string_view text, std::string& failure) {
  const std::string folder = FolderOf(path_);
  if (!MakeFolders(folder, failure)) return WriteOutcome::Failed;
  // A folder that cannot be opened (no read permission) can neither be locked nor flushed, but
  // it can still take the new file: saved, though not durably.
  LockedFolder locked;
  std::string folderFailure;
  const LockedFolder::Outcome lock = locked.Open(folder, lockWait_, folderFailure);
  if (lock == LockedFolder::Outcome::InUse) {
    failure = folderFailure + "; the old file is unchanged";
    return WriteOutcome::Failed;
  }
  std::string temp;
  const int fd = CreateTemporary(path_, static_cast<mode_t>(mode_), temp, failure);
  if (fd < 0) return WriteOutcome::Failed;
  const auto abandon = [&](std::string_view step, int err) {
    ::unlink(temp.c_str());
    failure = "cannot " + std::string(step) + " " + temp + ": " + SysError(err) + "; the old file is unchanged";
    return WriteOutcome::Failed;
  };
  // The process's umask may have taken bits away at creation: set exactly the ones asked for.
  if (::fchmod(fd, static_cast<mode_t>(mode_)) != 0) {
    const int err = errno;
    ::close(fd);
    return abandon("set the permissions of", err);
  }
  if (!WriteAll(fd, text)) {
    const int err = errno;
    ::close(fd);
    return abandon("write", err);
  }
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    return abandon("flush", err);
  }
  if (::close(fd) != 0) return abandon("close", errno);
  if (::rename(temp.c_str(), path_.c_str()) != 0) return abandon("rename", errno);
  if (lock == LockedFolder::Outcome::CannotOpen) {
    failure = folderFailure;
    return WriteOutcome::WrittenNotDurable;
  }
  if (!FlushFolder(locked.fd(), folder, failure)) return WriteOutcome::WrittenNotDurable;
  return WriteOutcome::Written;
}

}  // namespace zoki
