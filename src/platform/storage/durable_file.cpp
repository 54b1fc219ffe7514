#include "platform/storage/durable_file.hpp"

#include <array>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace zoki {
namespace {

constexpr std::string_view kTempSuffix = ".tmp";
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

// Makes a rename or a new name in folder durable. Some file systems cannot flush a folder and
// say so with EINVAL or ENOTSUP; there is nothing more to do there, so that counts as done.
bool FlushFolder(const std::string& folder, std::string& failure) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    failure = "cannot open folder " + folder + " to flush it: " + SysError(errno);
    return false;
  }
  bool ok = true;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS) {
    failure = "cannot flush folder " + folder + ": " + SysError(errno);
    ok = false;
  }
  ::close(fd);
  return ok;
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

// Reads at most `limit` bytes (plus one byte, to notice a larger file).
TextStorage::ReadOutcome DurableFile::Read(std::size_t limit, std::string& text, std::string& failure) {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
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
  if (!MoveAside(path_, keptAs, failure)) return false;
  std::string flushFailure;
  FlushFolder(FolderOf(path_), flushFailure);  // best effort: the copy exists either way
  return true;
}

std::string DurableFile::TempPath() const { return path_ + std::string(kTempSuffix); }

std::string DurableFile::RemoveLeftovers(bool& failed) {
  // The rename is atomic, so a temporary file is only ever a save that did not finish.
  failed = false;
  const std::string temp = TempPath();
  if (::unlink(temp.c_str()) == 0) return "removed " + temp + ", left by a save that did not finish";
  if (errno == ENOENT || errno == ENOTDIR) return {};
  failed = true;
  return "cannot remove " + temp + ", left by a save that did not finish: " + SysError(errno);
}

TextStorage::WriteOutcome DurableFile::Replace(std::string_view text, std::string& failure) {
  const std::string folder = FolderOf(path_);
  if (!MakeFolders(folder, failure)) return WriteOutcome::Failed;
  const std::string temp = TempPath();
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    failure = "cannot create " + temp + ": " + SysError(errno);
    return WriteOutcome::Failed;
  }
  const auto abandon = [&](std::string_view step, int err) {
    ::unlink(temp.c_str());
    failure = "cannot " + std::string(step) + " " + temp + ": " + SysError(err) + "; the old file is unchanged";
    return WriteOutcome::Failed;
  };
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
  if (!FlushFolder(folder, failure)) return WriteOutcome::WrittenNotDurable;
  return WriteOutcome::Written;
}

}  // namespace zoki
