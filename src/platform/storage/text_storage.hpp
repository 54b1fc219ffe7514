// Where the saved progress lives: one text, read whole and replaced whole. The preference store
// keeps its entries in memory and stands on one of these for reading and saving them:
//
//   DurableFile     a file in the data folder, replaced atomically and flushed to the disk (POSIX)
//   MemoryStorage   a text in memory, with failures to order (tests)
//
// A browser binding stands beside them with its own (the page's storage). What an implementation
// must promise: after a crash at any moment, Read gives either the text before a Replace or the
// text after it, never a mix; a failed Replace leaves the old text as it was; KeepAside never
// overwrites an earlier kept copy.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zoki {

class TextStorage {
 public:
  virtual ~TextStorage() = default;

  /// What log lines call it: the file's path, or the page storage's key.
  virtual const std::string& Name() const = 0;

  enum class ReadOutcome { Missing, Read, Unreadable, TooLarge };
  /// Reads the whole text, at most `limit` bytes (more is TooLarge). Unreadable: it exists but
  /// cannot be read; `failure` says why ("cannot open it: Permission denied").
  virtual ReadOutcome Read(std::size_t limit, std::string& text, std::string& failure) = 0;

  enum class WriteOutcome { Written, Failed, WrittenNotDurable };
  /// Replaces the text. Failed: nothing changed, `failure` says why. WrittenNotDurable: the new
  /// text is in place but may not survive a power cut (`failure` says why).
  virtual WriteOutcome Replace(std::string_view text, std::string& failure) = 0;

  /// Moves the present text aside under a name of its own that no later call reuses, so a damaged
  /// text is kept for the player; `keptAs` names it. False, with `failure`, when it cannot.
  virtual bool KeepAside(std::string& keptAs, std::string& failure) = 0;

  /// Clears what an interrupted Replace left behind, never what a Replace still under way (in
  /// another program on the same storage) is writing. Returns, for the log, what it removed or
  /// could not remove (empty: there was nothing); `failed` is set when a removal failed.
  virtual std::string RemoveLeftovers(bool& failed) = 0;
};

}  // namespace zoki
