/*
 * Drives the game from a text script, or plays back a recorded replay, and reports to an output
 * stream. A script line is split into words, matched against a command table and passed to a
 * handler, which returns true to go on or goes through Fail and returns false to stop. The scene
 * loads at the first command that needs it, and loaded_ marks that point: some set-up commands are
 * refused or recorded after it. Run takes a whole script and blocks on network waits, while Begin
 * and Step let a host do the waiting. Exit codes are 0 for success, 1 for a missed expectation or
 * result, 2 for a line or replay that could not be carried out.
 */
#include "app/headless.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

#include "app/decimal.hpp"
#include "app/state_json.hpp"
#include "game/game_manager.hpp"
#include "platform/engine/binding.hpp"
#include "platform/backend_sdk/backend.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "platform/web/http.hpp"
#include "replay/player.hpp"
#include "replay/script_actions.hpp"

namespace zoki {

namespace {

// Runs of blanks collapse and blanks at either end vanish, so a blank line gives an empty list.
// Handlers that need the original spacing, Type and Expect, go back to the raw text of the line.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// The whole string must be a decimal integer, so "12x" and "1.5" are refused. strtoll reports
// overflow through errno alone and does not clear it on success, hence the reset before the call.
// out is written even on failure, so use it only after true.
bool ParseInt(const std::string& s, long long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(s.c_str(), &end, 10);
  return errno == 0 && end && *end == '\0';
}

// Infinity and NaN are refused here, so the callers' range checks need no case for them: a NaN
// would pass a test such as `dt < 0 || dt > 60`. On failure out keeps its old value.
bool ParseFloat(const std::string& s, double& out) { return ParseDecimal(s, out); }

// How deep arrays and objects nest in a JSON text; brackets inside strings do not count.
std::size_t NestingDepth(std::string_view text) {
  // One pass with no recursion, so the depth of the input costs no stack. For `[1,{"a":"]"}]`
  // depth goes 1, 2, skips the bracket inside the string, then falls back to 0, and the answer is
  // 2.
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;  // the escaped character, a quote perhaps
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The test for depth > 0 lets a stray closing bracket pass without effect; the unsigned
      // count would otherwise wrap round to a huge value.
      --depth;
    }
  }
  return deepest;
}

// Deep enough for any value of the state; a deeper one would only cost stack to read and show.
constexpr std::size_t kMaxExpectDepth = 64;

}  // namespace

// audio_ is built around the audio service the runtime has at this moment, so this must happen
// before the swap in the body, or it would wrap itself. The callbacks capture this and the runtime
// is given pointers to members, so the driver must stay at its address for as long as the runtime
// may use them.
HeadlessDriver::HeadlessDriver(Runtime& runtime, std::FILE* out)
    : rt_(runtime),
      out_(out),
      audio_(*runtime.services().audio,
             [this](int cue, float volume) {
               // Without an active scene the cue is stamped with time 0 rather than with the
               // engine's clock.
               const double t = rt_.engine.activeScene() ? rt_.engine.time.time : 0.0;
               char buf[96];
               std::snprintf(buf, sizeof buf, "cue %d t=%.6f vol=%.3f", cue, t, static_cast<double>(volume));
               Emit(buf);
             }),
      urls_([this](const std::string& url) { Emit("open " + url); }) {
  // Works on a copy of the service set, so that the preferences, network and other services stay
  // as they were and just these two are replaced.
  Services services = rt_.services();
  services.audio = &audio_;
  services.urls = &urls_;
  rt_.SetServices(services);
}

// The flag is read by RunLine, which loads the scene before calling a handler marked true. A
// handler marked false may run with no scene active, so it must not use activeScene() without a
// check of its own.
const std::vector<HeadlessDriver::Command>& HeadlessDriver::Commands() {
  // The command list, written once. Those that do not need the scene may stand before it loads.
  static const std::vector<Command> commands = {
      {"pref", false, &HeadlessDriver::Pref},      {"seed", false, &HeadlessDriver::Seed},
      {"draw", false, &HeadlessDriver::Draw},      {"ads", false, &HeadlessDriver::Ads},
      {"scene", false, &HeadlessDriver::SceneCommand},
      {"frame", true, &HeadlessDriver::Frame},     {"key", true, &HeadlessDriver::Key},
      {"click", true, &HeadlessDriver::Click},     {"call", true, &HeadlessDriver::Call},
      {"print", true, &HeadlessDriver::Print},     {"expect", true, &HeadlessDriver::Expect},
      {"slide", true, &HeadlessDriver::Slide},     {"shot", true, &HeadlessDriver::Shot},
      {"adclose", true, &HeadlessDriver::AdClose}, {"adwatch", true, &HeadlessDriver::AdWatch},
      {"net", false, &HeadlessDriver::Net},        {"type", true, &HeadlessDriver::Type},
      {"screen", false, &HeadlessDriver::ScreenCommand},
  };
  return commands;
}

// Flushed line by line, so that a program reading the output through a pipe sees each line at once
// and a crash loses none already emitted.
void HeadlessDriver::Emit(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

// Returns false in every case so that a handler can report and stop in one statement. The status
// stays in status_, where Run and Step pick it up as the exit code.
bool HeadlessDriver::Fail(int number, const std::string& message, int status) {
  LogError("line " + std::to_string(number) + ": " + message);
  status_ = status;
  return false;
}

// loaded_ is set before the load and so means that loading has begun, not that it succeeded.
// RunLine stops the script when this returns false.
bool HeadlessDriver::EnsureLoaded() {
  if (loaded_) return true;
  loaded_ = true;
  return rt_.LoadScene(kGameSceneName);
}

// The random source keeps its error until asked, so this is called after work that may draw: a
// load, a frame, a called operation. RunLine also asks before each scene command, which catches an
// error left by a handler that does not check for itself, such as Slide or Type.
bool HeadlessDriver::CheckDraws(int number) {
  const std::string err = rt_.engine.random.TakeError();
  if (err.empty()) return true;
  return Fail(number, err, 2);
}

bool HeadlessDriver::ScriptLine(std::string line, int number, const std::string& scriptName) {
  // getline leaves the carriage return of a CRLF script on the line; without this it would stay in
  // the text that Expect compares.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (RunLine(line, number)) return true;
  if (status_ == 2) LogError("script " + scriptName + " stopped at line " + std::to_string(number));
  return false;
}

// Finish is called on both ways out. A stopped script returns the status set by Fail; one that
// reaches its end returns 1 if some expect missed. Blank lines and comments count in the
// numbering, which starts at 1, so messages match what an editor shows.
int HeadlessDriver::Run(std::istream& script, const std::string& scriptName) {
  std::string line;
  int number = 0;
  while (std::getline(script, line)) {
    if (!ScriptLine(std::move(line), ++number, scriptName)) {
      rt_.Finish();
      return status_;
    }
  }
  rt_.Finish();
  return expectFailed_ ? 1 : 0;
}

void HeadlessDriver::Begin(const std::string& script, std::string scriptName) {
  // From here on a `net wait` no longer blocks: Net sets netWaiting_ and Step returns to the host.
  stepping_ = true;
  scriptName_ = std::move(scriptName);
  lines_.clear();
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);) lines_.push_back(std::move(line));
  next_ = 0;
}

// Runs lines until the script ends, fails or has to wait for the network. On kWaitingForNet the
// host should wait, for netWaitSeconds_ at most, and call again; any other value is the final exit
// code.
int HeadlessDriver::Step() {
  if (netWaiting_) {
    netWaiting_ = false;
    // The host has come back, either with the answers in or with the time used up; only the second
    // case warns. next_ was advanced before the waiting line ran, so it still equals that line's
    // number: a wait on the third line leaves it at 3.
    if (InFlight() > 0) WarnStillInFlight(static_cast<int>(next_), netWaitText_);
  }
  while (next_ < lines_.size()) {
    const int number = static_cast<int>(++next_);
    // A line runs once at most, so its text can be moved out of the list.
    if (!ScriptLine(std::move(lines_[next_ - 1]), number, scriptName_)) {
      rt_.Finish();
      return status_;
    }
    if (netWaiting_) return kWaitingForNet;
  }
  rt_.Finish();
  return expectFailed_ ? 1 : 0;
}

int HeadlessDriver::InFlight() const { return rt_.services().http->InFlight() + rt_.services().backend->InFlight(); }

void HeadlessDriver::WarnStillInFlight(int number, const std::string& waited) {
  LogWarning("line " + std::to_string(number) + ": net wait: " + std::to_string(InFlight()) +
             " request(s) still under way after " + waited + " s");
}

bool HeadlessDriver::RunLine(const std::string& text, int number) {
  const std::vector<std::string> words = Words(text);
  // A comment may be indented, but `#` counts only at the start of the first word: `key up # jump`
  // has four words and fails with the usage message. Comments are skipped before the UTF-8 check,
  // so their bytes do not matter.
  if (words.empty() || words[0][0] == '#') return true;
  // Names, values and the printed state are UTF-8 text; a line that is not is refused here.
  if (!IsValidUtf8(text)) return Fail(number, "the line is not valid UTF-8 text", 2);
  const Line line{text, words, number};
  for (const Command& c : Commands()) {
    if (words[0] != c.name) continue;
    if (c.needsScene) {
      // Loading waits until here so that the preferences, seed and forced draws given earlier are
      // in place when the scene starts up.
      if (!EnsureLoaded()) return Fail(number, "the game scene could not be loaded", 2);
      if (!CheckDraws(number)) return false;
    }
    return (this->*c.handler)(line);
  }
  return Fail(number, "unknown command " + QuoteForLog(words[0]), 2);
}

bool HeadlessDriver::Pref(const Line& l) {
  const auto& w = l.words;
  const int number = l.number;
  if (w.size() != 4 || (w[2] != "int" && w[2] != "float")) return Fail(number, "usage: pref KEY int|float VALUE", 2);
  if (loaded_) return Fail(number, "pref must come before the scene loads (before any other command but draw and seed)", 2);
  if (!PrefStore::IsValidKey(w[1])) return Fail(number, QuoteForLog(w[1]) + " is not a valid preference key", 2);
  PrefStore& prefs = *rt_.services().prefs;
  if (w[2] == "int") {
    long long v = 0;
    // ParseInt reads 64 bits, so the range is tested before the cast narrows the value to 32.
    if (!ParseInt(w[3], v) || v < INT32_MIN || v > INT32_MAX) return Fail(number, QuoteForLog(w[3]) + " is not a 32-bit integer", 2);
    prefs.SetInt(w[1], static_cast<std::int32_t>(v));
  } else {
    double v = 0;
    if (!ParseFloat(w[3], v)) return Fail(number, QuoteForLog(w[3]) + " is not a number", 2);
    prefs.SetFloat(w[1], static_cast<float>(v));
  }
  if (!prefs.Save()) return Fail(number, "the preference store could not be saved", 2);
  return true;
}

bool HeadlessDriver::ScreenCommand(const Line& l) {
  // The screen changes size, as a window resized or a phone turned: from the next frame on the
  // scene lays itself out for it, and clicks and shots use it.
  long long w = 0;
  long long h = 0;
  // The two branches differ in kind, so the result is a temporary copy that the reference keeps
  // alive to the end of the function. A wrong word count gives an empty string, which has no 'x'
  // and so ends in the usage message.
  const std::string& v = l.words.size() == 2 ? l.words[1] : std::string();
  const std::size_t x = v.find('x');
  // "1280x720" splits at index 4 into "1280" and "720". With "1280x720x2" the second part is
  // "720x2", which ParseInt refuses, as it does the empty part of "x720".
  if (x == std::string::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) || w < 16 || h < 16 ||
      w > 16384 || h > 16384) {
    return Fail(l.number, "usage: screen WIDTHxHEIGHT (16 to 16384 pixels each)", 2);
  }
  rt_.engine.screenWidth = static_cast<float>(w);
  rt_.engine.screenHeight = static_cast<float>(h);
  return true;
}

bool HeadlessDriver::Seed(const Line& l) {
  long long v = 0;
  if (l.words.size() != 2 || !ParseInt(l.words[1], v) || v < 0) return Fail(l.number, "usage: seed N (a whole number, 0 or more)", 2);
  // A seed given once the scene has begun to load is part of the run, so it is also passed to the
  // recorder, before it takes effect. Draw follows the same rule.
  if (loaded_) {
    replay::Action a;
    a.kind = replay::ActionKind::Seed;
    a.seed = static_cast<std::uint64_t>(v);
    rt_.recorder.ScriptAction(std::move(a));
  }
  rt_.engine.random.Seed(static_cast<std::uint64_t>(v));
  return true;
}

bool HeadlessDriver::Draw(const Line& l) {
  const auto& w = l.words;
  if (w.size() < 2) return Fail(l.number, "usage: draw V [V …]", 2);
  // Values are collected first and forced together, so a bad word further along the line leaves
  // the random source untouched.
  std::vector<std::int32_t> values;
  for (std::size_t i = 1; i < w.size(); ++i) {
    long long v = 0;
    if (!ParseInt(w[i], v) || v < INT32_MIN || v > INT32_MAX) return Fail(l.number, QuoteForLog(w[i]) + " is not a whole number", 2);
    values.push_back(static_cast<std::int32_t>(v));
  }
  if (loaded_) {
    replay::Action a;
    a.kind = replay::ActionKind::Force;
    a.values = values;
    rt_.recorder.ScriptAction(std::move(a));
  }
  rt_.engine.random.Force(values);
  return true;
}

bool HeadlessDriver::Ads(const Line& l) {
  // How the test advert provider answers from now on; allowed before the scene loads.
  const auto& w = l.words;
  double seconds = 0;
  if (w.size() == 2 && w[1] == "ready") {
    rt_.ads.SetFill(ads::Fill::Ready);
  } else if (w.size() == 2 && w[1] == "never") {
    rt_.ads.SetFill(ads::Fill::Never);
  } else if (w.size() == 2 && w[1] == "fail") {
    rt_.ads.SetFill(ads::Fill::Fail);
  } else if (w.size() == 3 && w[1] == "slow" && ParseFloat(w[2], seconds) && seconds >= 0 && seconds <= 3600) {
    // A delay that is malformed, negative or above 3600 fails the condition and drops through to
    // the usage message.
    rt_.ads.SetFill(ads::Fill::Slow, seconds);
  } else {
    return Fail(l.number, "usage: ads ready|slow S|never|fail", 2);
  }
  return true;
}

bool HeadlessDriver::SceneCommand(const Line& l) {
  if (l.words.size() != 2) return Fail(l.number, "usage: scene NAME", 2);
  const std::string& name = l.words[1];
  if (!rt_.engine.HasScene(name)) return Fail(l.number, "no scene named " + QuoteForLog(name), 2);
  // Set only once the name is known to exist. It keeps EnsureLoaded from loading the default game
  // scene over this one at the next command.
  loaded_ = true;
  if (!rt_.LoadScene(name)) return Fail(l.number, "the scene " + QuoteForLog(name) + " could not be loaded", 2);
  return CheckDraws(l.number);
}

bool HeadlessDriver::Frame(const Line& l) {
  const auto& w = l.words;
  double dt = 0;
  // Without a count one frame runs. A count of 0 is accepted and runs none, but the scene is
  // loaded all the same, since RunLine does that before calling the handler.
  long long n = 1;
  if (w.size() < 2 || w.size() > 3 || !ParseFloat(w[1], dt) || dt < 0 || dt > 60 ||
      (w.size() == 3 && (!ParseInt(w[2], n) || n < 0 || n > 100000000))) {
    return Fail(l.number, "usage: frame DT [N] (DT seconds from 0 to 60, N frames)", 2);
  }
  for (long long i = 0; i < n; ++i) {
    rt_.Frame(static_cast<float>(dt));
    // Checked after each frame, so a failed draw ends the command at that frame and not after the
    // rest of the count.
    if (!CheckDraws(l.number)) return false;
  }
  return true;
}

bool HeadlessDriver::Key(const Line& l) {
  // Inside this class plain Key names the handler, so the enum has to be written zoki::Key.
  static const std::pair<const char*, zoki::Key> keys[] = {
      {"up", zoki::Key::Up},       {"down", zoki::Key::Down}, {"left", zoki::Key::Left},
      {"right", zoki::Key::Right}, {"enter", zoki::Key::Enter}, {"tab", zoki::Key::Tab},
      {"backspace", zoki::Key::Backspace}};
  if (l.words.size() == 2) {
    for (const auto& [name, key] : keys) {
      if (l.words[1] == name) {
        // Press and release are queued together and act in the next frame, so a script needs a
        // `frame` line after this for the key to have an effect.
        rt_.engine.input.QueueKey(key, true);
        rt_.engine.input.QueueKey(key, false);
        return true;
      }
    }
  }
  return Fail(l.number, "usage: key up|down|left|right|enter|tab|backspace", 2);
}

bool HeadlessDriver::Click(const Line& l) {
  if (l.words.size() != 2) return Fail(l.number, "usage: click NAME", 2);
  GameObject* o = rt_.engine.activeScene()->Find(l.words[1]);
  if (!o) return Fail(l.number, "no scene object named " + QuoteForLog(l.words[1]), 2);
  // Like a key, the click goes in through the engine's input and no script action is recorded
  // here. Call, Type and Slide act on the scene directly and therefore record themselves.
  if (!QueueClickOn(rt_.engine, *o)) return Fail(l.number, "the scene has no camera", 2);
  return true;
}

bool HeadlessDriver::Call(const Line& l) {
  const auto& w = l.words;
  if (w.size() != 2) return Fail(l.number, "usage: call NAME or call OBJECT.NAME", 2);
  const std::function<void()> call = FindSceneOperation(*rt_.engine.activeScene(), w[1]);
  if (!call) return Fail(l.number, "no operation " + QuoteForLog(w[1]), 2);
  replay::Action a;
  a.kind = replay::ActionKind::Call;
  a.text = w[1];
  // Recorded after the lookup, so an unknown name leaves no trace, and before the call, so the
  // action stands ahead of whatever the operation sets off. The operation runs at once, not in the
  // next frame.
  rt_.recorder.ScriptAction(std::move(a));
  call();
  return CheckDraws(l.number);
}

bool HeadlessDriver::Shot(const Line& l) {
  if (l.words.size() != 2) return Fail(l.number, "usage: shot FILE.png", 2);
  // takeShot is a callback supplied from outside the driver; while it is empty the command is
  // refused, as calling an empty function would throw.
  if (!takeShot) return Fail(l.number, "this program takes no pictures", 2);
  std::string error;
  if (!takeShot(l.words[1], error)) return Fail(l.number, "shot " + l.words[1] + ": " + error, 2);
  return true;
}

bool HeadlessDriver::AdClose(const Line& l) {
  if (l.words.size() != 1) return Fail(l.number, "usage: adclose", 2);
  // Having no advert to close stops the script, so `adclose` also serves as a check that one was
  // on show.
  if (!rt_.ads.CloseShown()) return Fail(l.number, "no advert is being shown", 2);
  return true;
}

bool HeadlessDriver::AdWatch(const Line& l) {
  if (l.words.size() != 1) return Fail(l.number, "usage: adwatch", 2);
  if (!rt_.ads.WatchShownToEnd()) return Fail(l.number, "no rewarded advert is running", 2);
  return true;
}

bool HeadlessDriver::Net(const Line& l) {
  const auto& w = l.words;
  // The default is written twice: this number sets the wait, and the text "10" below is what the
  // warning prints. Change both together.
  double seconds = 10.0;
  if (w.size() < 2 || w.size() > 3 || w[1] != "wait" || (w.size() == 3 && (!ParseFloat(w[2], seconds) || seconds < 0))) {
    return Fail(l.number, "usage: net wait [SECONDS]", 2);
  }
  // Real time, not game time: the requests run on the network's own threads (or the task
  // runner's, for the embedded backend). Their answers are queued for the frame thread and run
  // at the start of the next frame.
  const std::string waited = w.size() == 3 ? w[2] : "10";
  if (stepping_) {
    // The host waits, back in its event loop, where the answers come in.
    if (InFlight() > 0) {
      // Set only when something is under way; otherwise Step would hand control back to the host
      // for nothing.
      netWaiting_ = true;
      netWaitSeconds_ = seconds;
      netWaitText_ = waited;
    }
    return true;
  }
  // The steady clock is not moved by changes to the system time. Adding a double duration gives a
  // deadline counted in double, so 0.5 is not rounded away and a very long wait does not overflow
  // an integer count.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (InFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Running out of time is a warning and not a failure: the script goes on with the requests still
  // open.
  if (InFlight() > 0) WarnStillInFlight(l.number, waited);
  return true;
}

bool HeadlessDriver::Type(const Line& l) {
  // type OBJECT TEXT: the text is the rest of the line after the object's name.
  const auto& w = l.words;
  if (w.size() < 3) return Fail(l.number, "usage: type OBJECT TEXT", 2);
  GameObject* o = rt_.engine.activeScene()->Find(w[1]);
  InputField* field = o ? o->GetComponent<InputField>() : nullptr;
  if (!field) return Fail(l.number, "no text field on a scene object named \"" + w[1] + "\"", 2);
  const std::size_t start = l.text.find(w[2], l.text.find(w[1]) + w[1].size());
  // Cut from the raw line instead of joined from the words, so that inner blanks survive: `type
  // Field a  b` types "a  b" with both spaces.
  std::string text = l.text.substr(start);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  replay::Action a;
  a.kind = replay::ActionKind::Type;
  // The replay needs a reference that can be looked up in the scene again, as a pointer means
  // nothing outside this process.
  a.object = RefOf(*rt_.engine.activeScene(), *o);
  a.text = text;
  rt_.recorder.ScriptAction(std::move(a));
  TypeInto(*rt_.engine.activeScene(), *field, text);
  return true;
}

bool HeadlessDriver::Slide(const Line& l) {
  const auto& w = l.words;
  double v = 0;
  if (w.size() != 3 || !ParseFloat(w[2], v)) return Fail(l.number, "usage: slide NAME VALUE", 2);
  GameObject* o = rt_.engine.activeScene()->Find(w[1]);
  Slider* slider = o ? o->GetComponent<Slider>() : nullptr;
  if (!slider) return Fail(l.number, "no slider on a scene object named " + QuoteForLog(w[1]), 2);
  replay::Action a;
  a.kind = replay::ActionKind::Slide;
  a.object = RefOf(*rt_.engine.activeScene(), *o);
  // Narrowed to float once, so that the recorded value and the one the slider receives are the
  // same.
  a.value = static_cast<float>(v);
  rt_.recorder.ScriptAction(std::move(a));
  SlideTo(*slider, a.value);  // as a drag would: listeners hear it
  return true;
}

// Returns 2 if the replay cannot begin, 1 if it reaches no result or a different one from its
// header, and 0 if the two agree. The state line is printed in the last two cases as well, before
// any error about the result.
int HeadlessDriver::PlayReplay(const replay::Replay& replay) {
  loaded_ = true;
  UseRecordedScreen(rt_.engine, replay);
  replay::Player player(rt_.engine, replay, /*keepUrls=*/true);
  std::string error;
  if (!player.Begin(error)) {
    LogError("the replay " + error);
    rt_.Finish();
    return 2;
  }
  // The loop body is empty because the condition does the work: Step is handed the function that
  // runs a frame and returns false when playback is over.
  while (player.Step([this](float dt) { rt_.Frame(dt); })) {
  }
  // The run's state as the frame of its result left it: the game's alone, since the advert SDK
  // (its objects in the scene, its list of adverts) is the playing program's, not the run's.
  Emit("state " + Dump(GameStateJson(rt_.engine)));
  // Comes after the state has been printed, so that ending playback cannot alter what is shown.
  player.End();
  rt_.Finish();
  if (!player.result()) {
    LogError(player.started() ? "the replay's run reached no result" : "the replay holds no run");
    return 1;
  }
  Emit("result " + std::to_string(*player.result()));
  if (*player.result() != replay.header.result) {
    LogError("the replay reached " + std::to_string(*player.result()) + ", not the result it was recorded with (" +
             std::to_string(replay.header.result) + ")");
    return 1;
  }
  return 0;
}

bool HeadlessDriver::Print(const Line& l) {
  if (l.words.size() != 1) return Fail(l.number, "usage: print", 2);
  // Built in the same way as in Expect, so a path read off a printed state can be used in an
  // `expect` line.
  Json state = StateJson(rt_.engine);
  AddAdverts(state, rt_.ads);
  Emit("state " + Dump(state));
  return true;
}

bool HeadlessDriver::Expect(const Line& l) {
  // expect PATH VALUE
  const auto& w = l.words;
  if (w.size() < 3) return Fail(l.number, "usage: expect PATH VALUE", 2);
  const std::size_t valueStart = l.text.find(w[2], l.text.find(w[1]) + w[1].size());
  const std::string valueText = l.text.substr(valueStart);
  // Tested on the raw text, before the parser or Dump has to walk the nested value.
  if (NestingDepth(valueText) > kMaxExpectDepth) {
    return Fail(l.number, "expect: the value nests arrays and objects deeper than " + std::to_string(kMaxExpectDepth) +
                              " levels", 2);
  }
  Json state = StateJson(rt_.engine);
  AddAdverts(state, rt_.ads);
  const Json* got = FindPath(state, w[1]);
  // With exceptions off, text that is not JSON comes back as a discarded value. So `12` is a
  // number, `"12"` a string, and a bare word such as `ready` becomes a string on the next line.
  Json want = Json::parse(valueText, nullptr, /*allow_exceptions=*/false);
  if (want.is_discarded()) want = valueText;  // a bare word compares as a string
  bool ok = false;
  if (got) {
    if (got->is_number() && want.is_number()) {
      // The tolerance is absolute: 0.33333 matches one third, being about 0.0000033 away, while
      // 0.333 is about 0.00033 away and misses.
      ok = std::abs(got->get<double>() - want.get<double>()) <= 1e-4;
    } else if (got->is_boolean() && want.is_number()) {
      // Lets a script write 1 or 0 for true or false; any number other than 0 counts as true.
      ok = got->get<bool>() == (want.get<double>() != 0.0);
    } else {
      // Exact comparison, type included: the string "3" does not match the number 3. Numbers
      // inside arrays and objects get no tolerance either.
      ok = *got == want;
    }
  }
  if (!ok) {
    LogError("line " + std::to_string(l.number) + ": expect " + w[1] + ": expected " + Dump(want) + ", got " +
             (got ? Dump(*got) : std::string("nothing at that path")));
    // A miss does not stop the script: the handler still returns true, so later lines run and
    // report their own misses. The flag turns the final exit code into 1, unless a later line
    // fails with 2.
    expectFailed_ = true;
    status_ = 1;
  }
  return true;
}

}  // namespace zoki
