// The headless driver: runs the game without a window, frame by frame, from a script. Tests,
// benchmarks, replays and bug reports drive the game this way; docs/headless.md lists the
// commands and the output.
#pragma once

#include <cstdio>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "app/runtime.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/web/open_url.hpp"
#include "replay/replay_format.hpp"

namespace zoki {

class HeadlessDriver {
 public:
  /// Output lines go to `out`, flushed after each line. The driver puts its own audio (which
  /// prints every cue) and address opener (which prints every address) into the runtime's
  /// services; it must outlive the runtime's scenes.
  HeadlessDriver(Runtime& runtime, std::FILE* out);

  /// Runs a whole script. Exit status: 0 at its end, 1 when an `expect` failed, 2 for a bad line.
  int Run(std::istream& script, const std::string& scriptName);
  /// Runs one line (1-based number for messages); false stops the script with `status()`.
  bool RunLine(const std::string& line, int number);
  int status() const { return status_; }

  /// Plays a replay (`--headless --replay`): the cue lines as the run made them, then `state`
  /// and `result N`. Exit status: 0 when it reached the result it was recorded with, 1 when it
  /// reached another or none, 2 when it could not start.
  int PlayReplay(const replay::Replay& replay);

  /// The same script run in steps, for a host that must go back to its event loop while web
  /// requests are under way (the page, whose requests are answered there): Begin with the whole
  /// script, then Step until it gives the exit status (0, 1 or 2). Step gives kWaitingForNet
  /// after a `net wait` that found requests under way: call it again once InFlight() is 0 or
  /// NetWaitSeconds() have passed.
  static constexpr int kWaitingForNet = -1;
  void Begin(const std::string& script, std::string scriptName);
  int Step();
  double NetWaitSeconds() const { return netWaitSeconds_; }
  /// Web and backend requests under way.
  int InFlight() const;

  /// Takes the `shot FILE.png` picture of the current frame; false with the reason. Unset: the
  /// command fails.
  std::function<bool(const std::string& path, std::string& error)> takeShot;

  /// One script line, split into words.
  struct Line {
    const std::string& text;
    const std::vector<std::string>& words;
    int number;
  };

 private:
  using Handler = bool (HeadlessDriver::*)(const Line&);
  struct Command {
    const char* name;
    /// Whether it needs the scene: the first such command loads "Game".
    bool needsScene;
    Handler handler;
  };
  static const std::vector<Command>& Commands();

  bool Pref(const Line& l);
  bool Seed(const Line& l);
  bool ScreenCommand(const Line& l);
  bool Draw(const Line& l);
  bool Ads(const Line& l);
  bool SceneCommand(const Line& l);
  bool Frame(const Line& l);
  bool Key(const Line& l);
  bool Click(const Line& l);
  bool Call(const Line& l);
  bool Shot(const Line& l);
  bool AdClose(const Line& l);
  bool AdWatch(const Line& l);
  bool Net(const Line& l);
  bool Type(const Line& l);
  bool Slide(const Line& l);
  bool Print(const Line& l);
  bool Expect(const Line& l);

  bool EnsureLoaded();
  /// Runs a script's line as Run does; false when the script stops.
  bool ScriptLine(std::string line, int number, const std::string& scriptName);
  void WarnStillInFlight(int number, const std::string& waited);
  bool Fail(int number, const std::string& message, int status);
  void Emit(const std::string& line);
  bool CheckDraws(int number);

  Runtime& rt_;
  std::FILE* out_;
  audio::ObservedAudio audio_;
  web::UrlOpenerFunction urls_;
  bool loaded_ = false;
  int status_ = 0;
  bool expectFailed_ = false;
  // Run in steps (Begin, Step): the lines, the next one, and a `net wait` handed to the host.
  bool stepping_ = false;
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  std::string scriptName_;
  bool netWaiting_ = false;
  double netWaitSeconds_ = 0.0;
  std::string netWaitText_;
};

}  // namespace zoki
