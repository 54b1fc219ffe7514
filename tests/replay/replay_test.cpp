// Replays: a recorded run plays back to the same output (every cue line from the scene's load,
// the final state, the result) for the scenario scripts, scripted runs after retries and unlocks,
// and seeded autoplay runs on each difficulty; the files in the data folder; the file format's
// refusals of damaged and hostile files; verification of played runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/bot.hpp"
#include "app/headless.hpp"
#include "app/state_json.hpp"
#include "game/game_manager.hpp"
#include "game/rules_version.hpp"
#include "platform/log.hpp"
#include "platform/storage/prefs_format.hpp"
#include "replay/player.hpp"
#include "replay/recorder.hpp"
#include "replay/verify.hpp"
#include "support/backend_bed.hpp"

namespace zoki {
namespace {

namespace fs = std::filesystem;

// Standard output of a driver, readable while it runs.
class Output {
 public:
  // The stream writes into a buffer it allocates and grows itself; buf_ and len_ hold the current
  // address and length only after a flush or a close, so the readers below flush first.
  Output() : file_(open_memstream(&buf_, &len_)) {}
  ~Output() {
    // Closing comes first, because it flushes and may still move the buffer; the buffer then
    // belongs to the caller, who frees it.
    std::fclose(file_);
    std::free(buf_);
  }
  // The stream keeps the addresses of buf_ and len_, and a copy would close and free the same
  // things again.
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  std::FILE* file() const { return file_; }
  std::size_t size() {
    std::fflush(file_);
    return len_;
  }
  // Copies what was written from `offset` up to now. The offset must not exceed size(), or the
  // unsigned length wraps; callers pass 0 or an earlier size().
  std::string From(std::size_t offset) {
    std::fflush(file_);
    return std::string(buf_ + offset, len_ - offset);
  }

 private:
  // Declared before file_, since members are initialised in this order: were these two later,
  // their initialisers would wipe what open_memstream has set.
  char* buf_ = nullptr;
  std::size_t len_ = 0;
  std::FILE* file_;
};

// A run as it was recorded, with what its playback must print: the lines from the load of its
// scene to its result, then the state and the result.
struct Recorded {
  std::string bytes;
  std::string expected;
  std::int32_t result = 0;
};

// Stands in front of the runtime's recorder to note where each scene's output begins.
class Capture final : public FrameTap {
 public:
  // Takes the place of the engine's tap, so each call has to be passed on or the recorder would
  // see nothing. The engine and the callback both keep a pointer to this object: no frame may run
  // once it is gone, and the runtime and the output must outlive it.
  Capture(Runtime& runtime, Output& out) : rt_(runtime), out_(out) {
    rt_.engine.tap = this;
    rt_.recorder.onFinished = [this](const replay::Replay& r, bool) {
      Recorded rec;
      rec.bytes = replay::Encode(r);
      rec.result = r.header.result;
      // Built inside the callback, while the engine still holds the state the run ended in. The
      // layout has to match what PlayReplay prints, since the two are compared line by line.
      rec.expected = out_.From(sceneStart_) + "state " + Dump(GameStateJson(rt_.engine)) + "\nresult " +
                     std::to_string(r.header.result) + "\n";
      runs.push_back(std::move(rec));
    };
  }
  void SceneLoading(std::string_view name) override {
    // Noted before the recorder hears of the load, so lines printed during it belong to this run.
    // Each later load moves the mark on, which leaves the output of earlier runs out.
    sceneStart_ = out_.size();
    rt_.recorder.SceneLoading(name);
  }
  void FrameBegun(float dt) override { rt_.recorder.FrameBegun(dt); }
  void FrameInputDelivered(const FrameInput& input) override { rt_.recorder.FrameInputDelivered(input); }
  void FrameEnded() override { rt_.recorder.FrameEnded(); }

  std::vector<Recorded> runs;

 private:
  Runtime& rt_;
  Output& out_;
  std::size_t sceneStart_ = 0;
};

// The first line at which two outputs part (long lines cut around where they differ), or empty.
std::string FirstDifference(const std::string& got, const std::string& want) {
  std::istringstream a(got);
  std::istringstream b(want);
  std::string x;
  std::string y;
  for (int line = 1;; ++line) {
    // Both are read in each round, so an output that stops early is reported as "(nothing)"
    // against the other's line.
    const bool moreA = static_cast<bool>(std::getline(a, x));
    const bool moreB = static_cast<bool>(std::getline(b, y));
    if (!moreA && !moreB) return {};
    if (moreA != moreB || x != y) {
      std::size_t at = 0;
      while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
      // Up to 80 characters before the difference are shown: parting at 200, the cut starts at 120
      // and runs to 319; parting at 50, it starts at 0.
      const std::size_t from = at > 80 ? at - 80 : 0;
      return "line " + std::to_string(line) + ":\n  got  " + (moreA ? x.substr(from, 200) : "(nothing)") +
             "\n  want " + (moreB ? y.substr(from, 200) : "(nothing)");
    }
  }
}

// Gives each test a temporary folder of its own, catches the log for failure messages, and offers
// the two halves of a check: the Record methods run a game and return its replays with the output
// they must give, and Play runs such a replay in a fresh runtime. ExpectPlaysBack compares the
// two.
class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests running side by side apart; process ids come round
    // again, so the folder is emptied before use.
    dir = fs::temp_directory_path() / ("zoki-replay-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    previous = SetLogSink([this](LogLevel, std::string_view m) { log += std::string(m) + "\n"; });
  }
  void TearDown() override {
    // The sink set in SetUp holds this fixture, which is about to go, so the earlier one must be
    // back before that.
    SetLogSink(previous);
    fs::remove_all(dir);
  }

  // The name picks the data folder: runtimes made with the same name in one test share it, and
  // what one leaves there the next finds.
  RuntimeConfig Config(const std::string& name) const {
    RuntimeConfig config;
    config.dataDir = (dir / name).string();
    config.assetDir = ZOKI_TEST_ASSET_DIR;
    config.seed = 1;
    return config;
  }

  /// Runs a script as the scenario tests do; every run it finishes comes back.
  std::vector<Recorded> RecordScript(const std::string& script, const std::string& name = "run") {
    Runtime runtime(Config(name));
    Output out;
    HeadlessDriver driver(runtime, out.file());
    Capture capture(runtime, out);
    std::istringstream in(script);
    EXPECT_LE(driver.Run(in, name), 1) << log;
    // `capture` is a local but `runs` is its member, which a plain return would copy.
    return std::move(capture.runs);
  }

  /// Seeded autoplay on a difficulty, `runs` runs one after another (each after a retry).
  std::vector<Recorded> RecordAutoplay(int difficulty, std::uint64_t seed, int runs) {
    RuntimeConfig config = Config("auto-" + std::to_string(difficulty));
    config.seed = seed;
    Runtime runtime(config);
    runtime.prefs.SetInt("SavedDifficulty", difficulty);
    Output out;
    HeadlessDriver driver(runtime, out.file());
    Capture capture(runtime, out);
    EXPECT_TRUE(runtime.LoadScene(kGameSceneName));
    BotConfig bot;
    bot.seed = seed;
    bot.blunderChance = 0.05;
    AutoPlayer player(runtime.engine, bot, 40);
    // Goes on until enough runs have finished. The cap, about 55 minutes of play at 60 frames a
    // second, turns a bot that never finishes into a failure below instead of a hang.
    for (int frames = 0; capture.runs.size() < static_cast<std::size_t>(runs) && frames < 200000; ++frames) {
      player.BeforeFrame();
      runtime.Frame(1.0f / 60.0f);
      (void)player.AfterFrame();
    }
    EXPECT_EQ(capture.runs.size(), static_cast<std::size_t>(runs));
    return std::move(capture.runs);
  }

  /// Plays a replay as `zoki --headless --replay` does; returns the exit status and the output.
  int Play(const std::string& bytes, std::string& printed) {
    std::string error;
    const std::optional<replay::Replay> r = replay::OpenReplay(bytes, error);
    if (!r) {
      printed = error;
      return 2;
    }
    RuntimeConfig config = Config("play");
    config.recordReplays = false;
    // Emptied each time, as playbacks share this folder: the run has to come out right from the
    // replay alone, not from prefs an earlier one left.
    fs::remove_all(config.dataDir);
    Runtime runtime(config);
    Output out;
    HeadlessDriver driver(runtime, out.file());
    const int status = driver.PlayReplay(*r);
    printed = out.From(0);
    return status;
  }

  void ExpectPlaysBack(const std::vector<Recorded>& runs, const std::string& what) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
      std::string printed;
      EXPECT_EQ(Play(runs[i].bytes, printed), 0) << what << " run " << i << "\n" << log;
      EXPECT_EQ(FirstDifference(printed, runs[i].expected), "") << what << " run " << i;
    }
  }

  fs::path dir;
  std::string log;
  LogSink previous;
};

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as empty, which then
// fails the comparison with a replay's bytes.
std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(ReplayTest, EveryScenarioScriptsRunPlaysBackToTheSameOutput) {
  std::size_t replays = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(ZOKI_SOURCE_DIR) / "tests" / "scenarios")) {
    if (entry.path().extension() != ".zs") continue;
    // The script's stem names the data folder, so scripts do not see each other's saves.
    const std::vector<Recorded> runs = RecordScript(ReadWhole(entry.path()), entry.path().stem().string());
    ExpectPlaysBack(runs, entry.path().filename().string());
    replays += runs.size();
  }
  // Without this the test would pass on a folder with no scripts, or on scripts that finish no
  // run.
  EXPECT_GE(replays, 4u) << "the scenarios play runs to their results";
}

TEST_F(ReplayTest, ScriptedRunsPlayBackFromWhereverTheirSceneStarted) {
  const struct {
    const char* what;
    const char* script;
    std::size_t runs;
  } cases[] = {
      {"three runs, each after a retry, with moves and forced walkers",
       "ads never\ndraw 50\nframe 0.0166667 30\ncall TitleClick\nframe 0.0166667 120\n"
       "draw 3\ncall StartFunction\nframe 0.0166667 40\nkey up\nframe 0.0166667 3000\n"
       "click RetryButton\nframe 0.0166667 2\nclick StartButton\nframe 0.0166667 20\nkey down\n"
       "frame 0.0166667 3000\ncall RetryButton\nframe 0.0166667 3\n"
       "seed 77\nclick StartButton\nframe 0.02 10\nkey left\nframe 0.013 4000\n",
       3},
      {"a run at 180 on Hard after the unlocks high scores make, with the volume moved",
       "ads never\npref HighScore_Easy int 200\npref HighScore_Normal int 200\npref HighScore_Hard int 200\n"
       "pref Lock180_Hard int 2\npref SavedDifficulty int 2\npref SavedBPM_Hard int 180\n"
       "frame 0.0166667 10\nslide m_Slider 0.8\ncall TitleClick\nframe 0.0166667 150\n"
       "call StartFunction\nframe 0.016 3000\n",
       1},
      {"frame times that change every frame, and a run ended between frames",
       "ads never\ncall TitleClick\nframe 0.0171 60\nframe 0.0163 60\nframe 0.0169 30\ncall StartFunction\n"
       "frame 0.0166 1\nframe 0.0167 1\nframe 0.0165 1\nframe 0.0168 2\nframe 0.0166667 300\n"
       "call ShowResult_Normal\nframe 0.0166667 3000\n",
       1},
  };
  for (const auto& c : cases) {
    // All cases record into the folder "run", which the fixture does not empty between them; what
    // a case finds there is part of where its scene started.
    const std::vector<Recorded> runs = RecordScript(c.script);
    EXPECT_EQ(runs.size(), c.runs) << c.what;
    ExpectPlaysBack(runs, c.what);
  }
}

TEST_F(ReplayTest, SeededAutoplayRunsPlayBackOnEveryDifficulty) {
  for (int d = 0; d <= 2; ++d) {
    const std::vector<Recorded> runs = RecordAutoplay(d, 11u + static_cast<std::uint64_t>(d), 3);
    ExpectPlaysBack(runs, "difficulty " + std::to_string(d));
    for (const Recorded& r : runs) {
      // Played runs verify to their own results, as the server checks them.
      const replay::Verdict v = replay::VerifyReplay(r.bytes);
      EXPECT_TRUE(v.played) << v.reason;
      EXPECT_EQ(v.result, r.result);
      EXPECT_EQ(v.difficulty, d);
    }
  }
}

TEST_F(ReplayTest, TheLastRunAndTheBestOfEachDifficultyAreKeptInTheDataFolder) {
  // Two runs on Normal: the second ends sooner (its walker comes down the figure's lane at once).
  const std::string script =
      "ads never\ndraw 50\nframe 0.0166667 30\ncall TitleClick\nframe 0.0166667 120\ndraw 3\ncall StartFunction\n"
      "frame 0.0166667 40\nkey up\nframe 0.0166667 3000\ncall RetryButton\nframe 0.0166667 2\ndraw 3 21\n"
      "call StartFunction\nframe 0.0166667 300\n";
  const std::vector<Recorded> runs = RecordScript(script, "kept");
  ASSERT_EQ(runs.size(), 2u);
  // With the better run first, the last and the best differ, and a mix-up of the two files shows
  // below.
  ASSERT_GT(runs[0].result, runs[1].result);
  const std::string data = (dir / "kept").string();
  EXPECT_EQ(ReadWhole(replay::LastReplayPath(data)), runs[1].bytes);
  // Difficulty 1 is the Normal these runs were played on; 0 and 2 had no run and so have no file.
  EXPECT_EQ(ReadWhole(replay::BestReplayPath(data, 1)), runs[0].bytes);
  EXPECT_FALSE(fs::exists(replay::BestReplayPath(data, 0)));
  EXPECT_FALSE(fs::exists(replay::BestReplayPath(data, 2)));
  // Nothing is left of the saves but the files themselves.
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(replay::ReplayFolder(data))) {
    (void)e;
    ++files;
  }
  // One last and one best; a temporary file left by a save would make it three.
  EXPECT_EQ(files, 2u);
}

// ---- the file format ----

replay::Replay SampleReplay() {
  // Sets values that differ from field to field and adds items of several kinds, so that a field
  // dropped or swapped in the file shows when it is read back. The frames add up to 30 + 1 + 1 + 3
  // = 35, a number later tests count on.
  replay::Replay r;
  replay::Header& h = r.header;
  h.rulesVersion = kRulesVersion;
  h.difficulty = 2;
  h.startTempo = 140;
  h.handLayout = 1;
  h.result = 163;
  h.scene = "Game";
  h.screenWidth = 1280;
  h.screenHeight = 720;
  h.adverts = true;
  h.seed = 0x123456789abcdefull;
  h.steps = 12345;
  h.draws = 321;
  h.forced = {3, -21, 50};
  h.prefs = {{"HighScore_Hard", false, 150, 0.0f}, {"SavedVolume", true, 0, 0.75f}};
  r.adAnswers = {false, false, true, false, true, true, false, false, true};
  replay::Frame f;
  f.dtBits = replay::FloatBits(1.0f / 60.0f);
  f.repeat = 30;
  r.items.emplace_back(f);
  replay::Frame ticked;
  // On the 1/65536 s grid: 1092 steps are about 0.01666 s, and the quotient is exact in a float.
  ticked.dtBits = replay::FloatBits(1092.0f / 65536.0f);
  ticked.input.keysDown = 0b1010;
  ticked.input.pressed = true;
  ticked.input.press = {"Canvas/StartGroup/StartButton", 0};
  ticked.input.pressX = 1.4f;
  ticked.ads = {{2, replay::AdEventKind::Closed, true}, {1, replay::AdEventKind::EarnedReward, false}};
  r.items.emplace_back(ticked);
  ticked.dtBits = replay::FloatBits(1095.0f / 65536.0f);
  // `ticked` is used again, so its input and, below, its adverts are cleared first; the press of
  // the frame before would otherwise be in this one too.
  ticked.input = {};
  ticked.input.typed = "zoki é";
  ticked.input.dragged = true;
  ticked.input.dragX = -0.5f;
  ticked.input.released = true;
  ticked.ads.clear();
  r.items.emplace_back(ticked);
  replay::Times times;
  times.dtBits = {replay::FloatBits(1090.0f / 65536.0f), replay::FloatBits(1097.0f / 65536.0f),
                  replay::FloatBits(1097.0f / 65536.0f)};
  r.items.emplace_back(times);
  replay::Action call;
  call.text = "Zoki.SpacePush";
  r.items.emplace_back(call);
  replay::Action slide;
  slide.kind = replay::ActionKind::Slide;
  slide.object = {"Canvas/SettingPanel/SoundSlider", 1};
  slide.value = 0.25f;
  r.items.emplace_back(slide);
  replay::Action force;
  force.kind = replay::ActionKind::Force;
  force.values = {1, 100, -5};
  r.items.emplace_back(force);
  replay::Action seed;
  seed.kind = replay::ActionKind::Seed;
  seed.seed = 99;
  r.items.emplace_back(seed);
  return r;
}

// Refits the checksum after an edit, so that only the edit itself is judged.
std::string Resealed(std::string bytes) {
  // The last four bytes are the checksum over all before them, so `bytes` must hold at least four.
  // It goes back low byte first: 0x12345678 is written 78 56 34 12.
  bytes.resize(bytes.size() - 4);
  const std::uint32_t crc = PrefsCrc32(bytes);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(crc >> (8 * i)));
  return bytes;
}

TEST(ReplayFormat, EverythingReadsBackAsItWasWritten) {
  const replay::Replay r = SampleReplay();
  const std::string bytes = replay::Encode(r);
  std::string error;
  const std::optional<replay::Replay> back = replay::Decode(bytes, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, r);
  EXPECT_EQ(back->FrameCount(), 35u);
  EXPECT_TRUE(back->Scripted());
  EXPECT_EQ(replay::Encode(*back), bytes);
}

TEST(ReplayFormat, TenMinutesOfPlayAtRealFrameTimesStayWellUnder100KiB) {
  // 36,000 frames whose times wander a little on the 1/65536 s grid (the window's loop keeps
  // them steadier still),
  // with a key every half second and a press every ten, through the recorder.
  Engine engine;
  replay::Recorder recorder(engine, "");
  std::string bytes;
  std::uint64_t frames = 0;
  recorder.onFinished = [&](const replay::Replay& r, bool) {
    bytes = replay::Encode(r);
    frames = r.FrameCount();
  };
  recorder.SceneLoading("Game");
  recorder.RunStarted(1, 120, 0);
  std::uint32_t state = 1;
  for (int i = 0; i < 36000; ++i) {
    state = state * 1103515245u + 12345u;
    // The % 7 gives 0 to 6, so the times run from 1089 to 1095 steps of 1/65536 s, around the 1092
    // nearest to 1/60 s.
    recorder.FrameBegun(static_cast<float>(1092 + static_cast<int>((state >> 16) % 7) - 3) / 65536.0f);
    FrameInput input;
    if (i % 30 == 0) input.keysDown = 1u << ((state >> 8) % 4);
    if (i % 600 == 0) {
      input.pressed = true;
      input.press = {"Canvas/ArrowGroup_B/UpArrow", 0};
      input.pressX = 3.25f;
    }
    recorder.FrameInputDelivered(input);
    recorder.FrameEnded();
  }
  recorder.RunEnded(1, 300);
  EXPECT_EQ(frames, 36000u);
  // Well below the name's 100 KiB: 40,960 bytes for 36,000 frames is little more than one byte a
  // frame, so a file that stored each time as a full float would fail.
  EXPECT_LT(bytes.size(), 40u * 1024) << bytes.size();
  std::string error;
  const std::optional<replay::Replay> back = replay::Decode(bytes, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->FrameCount(), 36000u);
}

TEST(ReplayFormat, DamagedAndHostileFilesAreRefusedWithAReason) {
  const std::string good = replay::Encode(SampleReplay());
  // The header's frame count sits after magic (4), format (2), rules (4) and four small numbers.
  const std::size_t framesAt = 4 + 2 + 4 + 4 + 2;
  // Of the four small numbers, 2 and 1 take a byte each, while 140 and 163, being above 127, take
  // two, hence 4 + 2. The check stops the test if the layout moves, as the edits below cut at this
  // offset. 35 is 0x23, so the \x24 below claims one frame too many.
  ASSERT_EQ(static_cast<unsigned char>(good[framesAt]), 35u);
  const std::size_t itemsEnd = good.size() - 4;
  const struct {
    const char* what;
    std::string bytes;
    // A part of the message expected. Cases that go through Resealed have a right checksum and
    // must be refused for the edit itself; those that do not are refused at the checksum or before
    // it.
    const char* reason;
  } cases[] = {
      {"empty", "", "not a zoki replay"},
      {"another file", "ZRPX" + good.substr(4), "not a zoki replay"},
      {"cut short", good.substr(0, good.size() / 2), "checksum"},
      {"a byte changed", [&] { std::string b = good; b[good.size() / 2] ^= 0x40; return b; }(), "checksum"},
      {"a later format", Resealed([&] { std::string b = good; b[4] = 9; return b; }()), "format 9"},
      {"too large", good + std::string(replay::kMaxFileBytes, '\0'), "larger than 256 KiB"},
      {"more frames than any reader takes",
       Resealed(good.substr(0, framesAt) + "\xff\xff\xff\xff\x7f" + good.substr(framesAt + 1)), "frames, more than"},
      {"a frame count that does not add up",
       Resealed(good.substr(0, framesAt) + "\x24" + good.substr(framesAt + 1)), "fewer frames than it says"},
      {"a huge count of saved entries", Resealed([&] {
         // The count of 2 is one byte; in its place goes a five-byte number, 0xFFFFFFFF, far more
         // entries than the bytes that follow could hold.
         std::string b = good;
         const std::size_t at = b.find("HighScore_Hard") - 2;  // the count, then the key's length
         return b.substr(0, at) + "\xff\xff\xff\xff\x0f" + b.substr(at + 1);
       }()),
       "more than it can hold"},
      {"a number that never ends", Resealed(good.substr(0, framesAt) + std::string(12, '\xff') + good.substr(framesAt + 1)),
       "too long"},
      {"bytes after its end", Resealed(good.substr(0, itemsEnd) + "\x01" + good.substr(itemsEnd)), "after its end"},
      {"an item of no kind", Resealed([&] {
         std::string b = good;
         b[b.find("Zoki.SpacePush") - 3] = 7;  // the call's tag
         return b;
       }()),
       "unknown kind"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(replay::Decode(c.bytes, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(ReplayFormat, AReplayOfOtherRulesIsRefusedByThePlayer) {
  replay::Replay r = SampleReplay();
  r.header.rulesVersion = kRulesVersion + 1;
  std::string error;
  EXPECT_FALSE(replay::OpenReplay(replay::Encode(r), error));
  EXPECT_EQ(error, "it was recorded under the game's rules version " + std::to_string(kRulesVersion + 1) +
                       "; this game plays version " + std::to_string(kRulesVersion));
}

// ---- verification ----

TEST_F(ReplayTest, VerificationFollowsTheReplayAndRefusesWhatNoPlayCouldHaveMade) {
  std::vector<Recorded> runs = RecordAutoplay(1, 5, 1);
  ASSERT_EQ(runs.size(), 1u);
  std::string error;
  const replay::Replay played = *replay::OpenReplay(runs[0].bytes, error);
  const replay::Verdict real = replay::VerifyReplay(runs[0].bytes);
  ASSERT_TRUE(real.played) << real.reason;
  EXPECT_EQ(real.result, runs[0].result);

  // Presses moved a step later: the run goes otherwise.
  replay::Replay late = played;
  // Walks back from the end and takes the keys out of the last eight items that have any; earlier
  // presses and all frame times stay.
  std::size_t keys = 0;
  for (std::size_t i = late.items.size(); i-- > 0;) {
    auto* f = std::get_if<replay::Frame>(&late.items[i]);
    if (!f || f->input.keysDown == 0 || ++keys > 8) continue;
    replay::Frame quiet = *f;
    quiet.input.keysDown = 0;
    late.items[i] = quiet;
  }
  const replay::Verdict doctored = replay::VerifyReplay(replay::Encode(late));
  // Either outcome will do, a refusal or another result; what must not happen is that the changed
  // replay is played to the same result.
  EXPECT_NE(doctored.played && doctored.result == real.result, true);

  const struct {
    const char* what;
    std::function<void(replay::Replay&)> change;
    const char* reason;
  } refused[] = {
      {"a script's call", [](replay::Replay& r) { r.items.insert(r.items.begin(), replay::Action{}); }, "script"},
      {"forced draws", [](replay::Replay& r) { r.header.forced = {3}; }, "script"},
      {"no run", [](replay::Replay& r) { r.items.resize(1); }, "holds no run"},
      {"another scene", [](replay::Replay& r) { r.header.scene = "Nowhere"; }, "scene"},
  };
  for (const auto& c : refused) {
    replay::Replay r = played;
    c.change(r);
    // Encoded after the change, so the checksum fits and the refusal has to come from the content.
    const replay::Verdict v = replay::VerifyReplay(replay::Encode(r));
    EXPECT_FALSE(v.played) << c.what;
    EXPECT_NE(v.reason.find(c.reason), std::string::npos) << c.what << ": " << v.reason;
  }
  replay::VerifyLimits tight;
  tight.maxFrames = played.FrameCount() - 1;
  EXPECT_NE(replay::VerifyReplay(runs[0].bytes, tight).reason.find("more than the"), std::string::npos);
}

// ---- the board's proof of a score ----

class VerifiedScores : public ReplayTest, public ::testing::WithParamInterface<const char*> {
 protected:
  /// Posts as a fresh player; the error code, empty when the score was taken.
  std::string Post(testing::BackendBed& bed, backend::Transport& t, int board, std::int64_t score, const std::string& proof) {
    std::string code = "no answer";
    bool done = false;
    // Ids are forty times one letter, "aaa..." then "bbb..." and so on, so no earlier score of the
    // same player plays in. There are letters for 26 players; the test below posts nine times.
    t.LogInDevice(std::string(40, static_cast<char>('a' + devices_++)), [&](backend::Answer<backend::Session> s) {
      if (!s.ok()) {
        code = s.error.code;
        done = true;
        return;
      }
      t.PostScore(s.value->token, board, score, proof, [&](backend::Answer<backend::ScorePosted> p) {
        code = p.ok() ? "" : p.error.code;
        done = true;
      });
    });
    // The callbacks write to `code` and `done` by reference, so Post must not return while one is
    // still to come.
    bed.Until([&] { return done; });
    return code;
  }
  int devices_ = 0;
};

TEST_P(VerifiedScores, TheBoardTakesOnlyScoresThatTheirReplayReaches) {
  testing::BackendBed bed(GetParam(), /*requireProofs=*/true);
  ASSERT_TRUE(bed.ready());
  const std::unique_ptr<backend::Transport> t = bed.Transport();
  const std::vector<Recorded> runs = RecordAutoplay(1, 21, 1);
  ASSERT_EQ(runs.size(), 1u);
  const Recorded& run = runs[0];
  std::string error;
  const replay::Replay played = *replay::OpenReplay(run.bytes, error);

  // Doctored copies: a frame far longer than it was, the moves of the run taken away.
  replay::Replay longFrame = played;
  for (replay::Item& item : longFrame.items) {
    if (auto* f = std::get_if<replay::Frame>(&item); f && f->repeat > 10) {
      // The item stands for more than ten frames and shares one time among them, so 1.5 s is added
      // to each: with a repeat of 11 that is 16.5 s in all.
      f->dtBits = replay::FloatBits(replay::FrameSeconds(*f) + 1.5f);
      break;
    }
  }
  replay::Replay noMoves = played;
  for (replay::Item& item : noMoves.items) {
    if (auto* f = std::get_if<replay::Frame>(&item)) f->input.keysDown = 0;
  }
  std::string damaged = run.bytes;
  damaged[damaged.size() / 2] ^= 0x01;

  const struct {
    const char* what;
    int board;
    std::int64_t score;
    std::string proof;
    const char* code;
  } cases[] = {
      {"the real run", 1, run.result, run.bytes, ""},
      {"a forged score with the real run", 1, run.result + 1, run.bytes, "score_not_reproduced"},
      {"the real run on another board", 2, run.result, run.bytes, "score_not_reproduced"},
      {"no replay", 1, run.result, "", "score_not_reproduced"},
      {"a damaged replay", 1, run.result, damaged, "score_not_reproduced"},
      {"a replay of no run", 1, run.result, std::string("ZRPL") + std::string(20, '\0'), "score_not_reproduced"},
      {"nothing played yet", 1, 0, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Post(bed, *t, c.board, c.score, c.proof), c.code) << c.what;

  // A doctored replay is refused when its run no longer reaches the score sent with it.
  int changed = 0;
  for (const replay::Replay* doctored : {&longFrame, &noMoves}) {
    const std::string bytes = replay::Encode(*doctored);
    const replay::Verdict v = replay::VerifyReplay(bytes);
    // Whether a changed run still reaches its score is not known beforehand, so it is worked out
    // here and the board has to agree.
    const bool reaches = v.played && v.result == run.result && v.difficulty == 1;
    changed += reaches ? 0 : 1;
    EXPECT_EQ(Post(bed, *t, 1, run.result, bytes), reaches ? "" : "score_not_reproduced");
  }
  // At least one must go otherwise, or the refusal would go untested here.
  EXPECT_GT(changed, 0) << "a doctored run went otherwise";

  // The best run's replay is kept with its entry, and served by its place on the board.
  std::optional<backend::Answer<std::string>> kept;
  t->EntryReplay(1, 1, [&](backend::Answer<std::string> a) { kept = std::move(a); });
  bed.Until([&] { return kept.has_value(); });
  ASSERT_TRUE(kept && kept->ok()) << (kept ? kept->error.message : "");
  EXPECT_EQ(*kept->value, run.bytes);
  std::optional<backend::Answer<std::string>> none;
  t->EntryReplay(1, 99, [&](backend::Answer<std::string> a) { none = std::move(a); });
  bed.Until([&] { return none.has_value(); });
  EXPECT_EQ(none->error.code, "not_found");
}

TEST_F(ReplayTest, TheBestRunGoesToTheBoardWithItsScoreAndATopRunCanBeWatched) {
  // The game as the player has it, on the embedded backend (which takes proven scores only):
  // a run, the ranking button, the watch button of the top row, the run played again.
  Runtime runtime(Config("watch"));
  std::optional<std::int32_t> result;
  runtime.recorder.onFinished = [&](const replay::Replay& r, bool saved) {
    EXPECT_TRUE(saved);
    // The first finished run is the one kept; runs finished later do not change what the checks
    // below compare with.
    if (!result) result = r.header.result;
  };
  ASSERT_TRUE(runtime.LoadScene(kGameSceneName));
  BotConfig bot;
  bot.blunderChance = 0.05;
  AutoPlayer player(runtime.engine, bot, 40);
  for (int frames = 0; !result && frames < 100000; ++frames) {
    player.BeforeFrame();
    runtime.Frame(1.0f / 60.0f);
    (void)player.AfterFrame();
  }
  ASSERT_TRUE(result);
  // Looks in the scene active at the moment of the call. Watching plays in a scene of its own, so
  // pointers and references taken before it must not be used there, which is why GameManager is
  // fetched again below.
  auto find = [&](const char* name) { return runtime.engine.activeScene()->Find(name); };
  auto framesUntil = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 100000 && !done(); ++i) {
      // The embedded backend works on the task runner; its answers come in the next frame.
      if (runtime.backend->InFlight() > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      runtime.Frame(1.0f / 60.0f);
    }
    return done();
  };
  ASSERT_TRUE(framesUntil([&] { return find("GameManager") && runtime.engine.time.frameCount > 2; }));
  GameManager& gm = *find("GameManager")->GetComponent<GameManager>();
  EXPECT_EQ(gm.HighScore_Normal, *result);
  gm.RankingTrue();
  ASSERT_TRUE(framesUntil([&] {
    GameObject* watch = find("RankingWatch[0]");
    return watch && watch->activeInHierarchy();
  })) << log;
  EXPECT_EQ(find("RankingScore[0]")->GetComponent<Text>()->text, std::to_string(*result)) << log;

  // The default of -1 stands for no stored value, so a lost entry would show in the comparison at
  // the end too.
  const std::int32_t storedBefore = runtime.prefs.GetInt("HighScore_Normal", -1);
  find("RankingWatch[0]")->GetComponent<Button>()->Click();
  // Watching has to begin first: the wait below would otherwise look at the player's own scene.
  ASSERT_TRUE(framesUntil([&] { return runtime.Watching(); })) << log;
  // The run plays to its result in its own scene, on a store of its own.
  ASSERT_TRUE(framesUntil([&] {
    GameObject* over = find("GameoverGroup");
    return over && over->activeInHierarchy();
  }));
  GameManager& watched = *find("GameManager")->GetComponent<GameManager>();
  // The result is one above Score: for a result of 50 the field holds 49.
  EXPECT_EQ(watched.Score + 1, *result);
  ASSERT_TRUE(framesUntil([&] { return !runtime.Watching(); }));
  EXPECT_EQ(runtime.prefs.GetInt("HighScore_Normal", -1), storedBefore) << "the player's progress is untouched";
  ASSERT_NE(find("Title"), nullptr);
  EXPECT_TRUE(find("Title")->activeInHierarchy()) << "the game is back at its title";
}

// Runs the VerifiedScores test once on each backend. The parameter becomes part of the test's
// name, where gtest allows only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, VerifiedScores, ::testing::Values("embedded", "http"),
                         [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

}  // namespace
}  // namespace zoki
