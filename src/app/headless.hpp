// The headless driver: runs the game without a window, frame by frame, from a script. Tests,
// benchmarks, replays and bug reports drive the game this way; docs/headless.md lists the
// commands and the output.
#pragma once

#include <cstdio>
#include <functional>
#include <istream>
#include <string>

#include "app/runtime.hpp"

namespace zoki {

class HeadlessDriver {
 public:
  /// Output lines go to `out`, flushed after each line.
  HeadlessDriver(Runtime& runtime, std::FILE* out);

  /// Runs a whole script. Exit status: 0 at its end, 1 when an `expect` failed, 2 for a bad line.
  int Run(std::istream& script, const std::string& scriptName);
  /// Runs one line (1-based number for messages); false stops the script with `status()`.
  bool RunLine(const std::string& line, int number);
  int status() const { return status_; }

  /// Takes the `shot FILE.png` picture of the current frame; false with the reason. Unset: the
  /// command fails.
  std::function<bool(const std::string& path, std::string& error)> takeShot;

 private:
  bool EnsureLoaded();
  bool Fail(int number, const std::string& message, int status);
  void Emit(const std::string& line);
  bool CheckDraws(int number);

  Runtime& rt_;
  std::FILE* out_;
  bool loaded_ = false;
  int status_ = 0;
  bool expectFailed_ = false;
};

}  // namespace zoki
