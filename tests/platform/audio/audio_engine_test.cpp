/*
 * Follows a sound from a bank file on disk to the samples the mixer renders. The tests write tiny
 * banks into a scratch folder, add them to an engine under a name, and run the task runner's
 * replies, which is when a bank becomes available. They then play cues through a SoundSource and
 * read the rendered buffer. Because the cues are only one to four frames long, the start frame,
 * volume and choice of bank can be read straight from single samples.
 */
#include "platform/audio/audio_engine.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio_test_util.hpp"
#include "platform/audio/sound_source.hpp"

namespace zoki::audio {
namespace {

using testing::MakeCue;

// Turns a 16-bit sample into the mixer's float range: 16384 becomes 0.5 and 8192 becomes 0.25.
constexpr float kScale = 1.0f / 32768.0f;

/// A bank file in a scratch folder: cue 0 is one frame of 16384, cue 5 one frame of 8192.
class AudioEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBank("b.acb", {MakeCue(0, {16384}), MakeCue(5, {8192})});
  }
  // Encodes the cues in the real bank format, so loading goes through the actual file reader. A
  // failed write ends only this helper, but it is still reported as a failure of the test.
  void WriteBank(const std::string& name, std::vector<Cue> cues) {
    std::string error;
    ASSERT_TRUE(WriteFileBytes(dir_.File(name), EncodeBank(*testing::MakeBank(std::move(cues))), error)) << error;
  }
  /// Left channel of the next `frames` frames.
  std::vector<float> Render(int frames) {
    // The buffer is interleaved stereo, so it holds two floats per frame and the left channel sits
    // at the even indices. Each call goes on from where the last one stopped, so a cue that has
    // been rendered is used up.
    std::vector<float> buffer(static_cast<std::size_t>(2 * frames));
    mixer_.Render(buffer.data(), frames);
    std::vector<float> left;
    for (int i = 0; i < frames; ++i) left.push_back(buffer[static_cast<std::size_t>(2 * i)]);
    return left;
  }
  // Gives the index of the first frame that is not exactly zero, or -1 when the whole stretch is
  // silent.
  static int FirstSound(const std::vector<float>& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] != 0.0f) return static_cast<int>(i);
    }
    return -1;
  }

  // The tests make their engines as locals, so an engine is destroyed before the runner and the
  // mixer it was given.
  testing::ScratchDir dir_;
  testing::LogCatcher log_;
  InlineTaskRunner tasks_;
  Mixer mixer_;
};

TEST_F(AudioEngineTest, LoadsInTheBackgroundAndArrivesAtRunReplies) {
  AudioEngine engine(tasks_, mixer_);
  engine.SetBankDirectory(dir_.Path().string());
  EXPECT_FALSE(engine.IsLoading());
  engine.AddBank("CueSheet_0", "b.acb");
  EXPECT_TRUE(engine.IsLoading());
  // Even with a runner that uses no thread, the bank is not visible yet: only RunReplies hands it
  // over and ends the loading state. Code that plays at once after AddBank has to expect this.
  EXPECT_EQ(engine.GetBank("CueSheet_0"), nullptr);
  tasks_.RunReplies();
  EXPECT_FALSE(engine.IsLoading());
  const auto bank = engine.GetBank("CueSheet_0");
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->Describe().size(), 2u);
  EXPECT_EQ(engine.FirstBank(), bank);
  EXPECT_EQ(engine.GetBank("other"), nullptr);
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

TEST_F(AudioEngineTest, LoadsOnAWorkerThread) {
  ThreadTaskRunner threads;
  AudioEngine engine(threads, mixer_);
  engine.SetBankDirectory(dir_.Path().string());
  engine.AddBank("CueSheet_0", "b.acb");
  engine.AddBank("again", dir_.File("b.acb"));  // an absolute name ignores the directory
  EXPECT_TRUE(engine.IsLoading());
  // A limit for a load that never finishes: after 30 seconds the loop ends and the check on
  // IsLoading fails, where the test would otherwise hang.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (engine.IsLoading() && std::chrono::steady_clock::now() < giveUp) {
    // The results arrive only through this call, so a loop that merely waited would see IsLoading
    // stay true.
    threads.RunReplies();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(engine.IsLoading());
  EXPECT_NE(engine.GetBank("CueSheet_0"), nullptr);
  EXPECT_NE(engine.GetBank("again"), nullptr);
}

TEST_F(AudioEngineTest, BadBankIsOneLogLineAndSilence) {
  std::string error;
  ASSERT_TRUE(WriteFileBytes(dir_.File("junk.acb"), std::vector<std::uint8_t>{'J', 'U', 'N', 'K', 0, 0, 0, 0, 0, 0, 0, 0}, error));
  struct Case {
    const char* file;
    const char* fault;
  };
  const Case cases[] = {{"missing.acb", "cannot open"}, {"junk.acb", "bad magic"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each case has its own log catcher and mixer, so the count of lines starts at zero and no
    // sound from the case before is left.
    testing::LogCatcher log;
    Mixer mixer;
    AudioEngine engine(tasks_, mixer);
    engine.SetBankDirectory(dir_.Path().string());
    engine.AddBank("CueSheet_0", c.file);
    tasks_.RunReplies();
    EXPECT_FALSE(engine.IsLoading());
    EXPECT_EQ(engine.GetBank("CueSheet_0"), nullptr);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, LogLevel::Error);
    // The one line must give both the full path and the cause, so that a missing file can be told
    // from a damaged one.
    EXPECT_NE(lines[0].second.find(dir_.File(c.file)), std::string::npos) << lines[0].second;
    EXPECT_NE(lines[0].second.find(c.fault), std::string::npos) << lines[0].second;

    SoundSource se(engine);
    se.Play(0);
    se.Play(5);
    std::vector<float> out(64);
    mixer.Render(out.data(), 32);
    for (float v : out) EXPECT_EQ(v, 0.0f);
    // Playing on a bank that failed to load adds nothing to the log: the count is still the single
    // line from loading, however many cues are asked for.
    EXPECT_EQ(log.Lines().size(), 1u);
  }
}

TEST_F(AudioEngineTest, OverrideReplacesEveryBankFile) {
  WriteBank("override.acb", {MakeCue(9, {1})});
  AudioEngine engine(tasks_, mixer_);
  engine.SetBankDirectory(dir_.Path().string());
  engine.SetBankOverride(dir_.File("override.acb"));
  // This file does not exist, so the bank can only have come from the override; cue 9, found
  // below, is in that file alone.
  engine.AddBank("CueSheet_0", "does-not-exist.acb");
  tasks_.RunReplies();
  const auto bank = engine.GetBank("CueSheet_0");
  ASSERT_NE(bank, nullptr);
  EXPECT_NE(bank->Find(9), nullptr);
}

TEST_F(AudioEngineTest, PlayBeforeLoadIsSilentThenSounds) {
  AudioEngine engine(tasks_, mixer_);
  engine.SetBankDirectory(dir_.Path().string());
  SoundSource se(engine);
  engine.AddBank("CueSheet_0", "b.acb");
  // Playing while the bank is still loading is allowed: it gives silence and, as the last check
  // shows, neither a warning nor an error.
  se.Play(0);
  EXPECT_EQ(FirstSound(Render(16)), -1);
  tasks_.RunReplies();
  engine.SetClock(0.0);
  se.Play(0);
  EXPECT_EQ(FirstSound(Render(16)), 0);
  EXPECT_TRUE(log_.Count(LogLevel::Warning) == 0 && log_.Count(LogLevel::Error) == 0);
}

// The start frame is the origin plus the latency plus the clock less the lateness, at 48000 frames
// a second and rounded. For the fourth case that is (0.01 - 0.005) * 48000 + 100 = 340. A result
// before the first frame starts at once, as with 0.01 - 0.5 in the last case.
TEST_F(AudioEngineTest, PlayStartsAtTheClocksFrame) {
  struct Case {
    double clock, lateBy;
    std::int64_t latency, origin;
    int expect;  // first frame that sounds
  };
  const Case cases[] = {
      {0.0, 0.0, 0, 0, 0},
      {0.01, 0.0, 0, 0, 480},
      {0.01, 0.0, 100, 0, 580},
      {0.01, 0.005, 100, 0, 340},
      {0.01, 0.0, 0, 7, 487},
      {1.0 / 60.0, 0.0, 0, 0, 800},     // 800 exactly, no floating-point drift
      {0.010001, 0.0, 0, 0, 480},       // rounded to the nearest frame
      {0.01, 0.5, 0, 0, 0},             // in the past: at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.clock) + " late " + ::testing::PrintToString(c.lateBy));
    // A new mixer for each case begins at frame 0, so the index found in the buffer can be
    // compared directly with the expected frame.
    Mixer mixer;
    AudioEngine engine(tasks_, mixer);
    engine.SetBankDirectory(dir_.Path().string());
    engine.AddBank("CueSheet_0", "b.acb");
    tasks_.RunReplies();
    engine.SetLatencyFrames(c.latency);
    engine.SetOriginFrames(c.origin);
    engine.SetClock(c.clock);
    EXPECT_EQ(engine.Clock(), c.clock);
    SoundSource se(engine);
    se.Play(0, c.lateBy);
    // 1000 frames reach past the latest expected start, 800. If nothing sounds, first stays at -1
    // and the comparison fails.
    std::vector<float> buffer(2 * 1000);
    mixer.Render(buffer.data(), 1000);
    int first = -1;
    for (int i = 0; i < 1000 && first < 0; ++i) {
      if (buffer[static_cast<std::size_t>(2 * i)] != 0.0f) first = i;
    }
    EXPECT_EQ(first, c.expect);
  }
}

TEST_F(AudioEngineTest, SoundSourceVolumeAndBankChoice) {
  WriteBank("second.acb", {MakeCue(0, {4096})});
  AudioEngine engine(tasks_, mixer_);
  engine.SetBankDirectory(dir_.Path().string());
  engine.AddBank("CueSheet_0", "b.acb");
  engine.AddBank("Second", "second.acb");
  tasks_.RunReplies();

  SoundSource first(engine);  // no bank named: the first loaded
  first.SetVolume(0.5f);
  first.Play(0);
  // 16384 at half volume gives 0.25. The cue is a single frame, so this render uses it up and it
  // does not mix into the checks that follow.
  EXPECT_FLOAT_EQ(Render(1)[0], 16384 * 0.5f * kScale);

  SoundSource second(engine);
  second.SetBank("Second");
  EXPECT_EQ(second.BankName(), "Second");
  // Volumes above 1 are cut to 1. Unclamped, the 4096 cue would come out at 0.875 and not at the
  // 0.125 expected below.
  second.SetVolume(7.0f);
  EXPECT_EQ(second.Volume(), 1.0f);
  second.Play(0);
  EXPECT_FLOAT_EQ(Render(1)[0], 4096 * kScale);

  // A name that is not loaded gives silence: the source does not fall back to the first bank, as
  // it does when no name was set.
  second.SetBank("Nope");
  second.Play(0);
  EXPECT_EQ(Render(1)[0], 0.0f);
}

TEST_F(AudioEngineTest, BankAtAnotherRateKeepsItsDescriptionAndPlaysAtTheMixerRate) {
  WriteBank("slow.acb", {MakeCue(0, {2000, 2000, 2000, 2000}, 24000)});
  AudioEngine engine(tasks_, mixer_);
  engine.AddBank("slow", dir_.File("slow.acb"));
  tasks_.RunReplies();
  ASSERT_NE(engine.GetBank("slow"), nullptr);
  // The description keeps the file's own rate, although the samples are played at the mixer's
  // rate.
  EXPECT_EQ(engine.GetBank("slow")->Describe()[0].sampleRate, 24000);
  SoundSource se(engine);
  se.Play(0);
  const std::vector<float> out = Render(12);
  for (int i = 0; i < 12; ++i) {
    // Four frames at 24000 become eight at 48000. Frames 0 to 6 lie on or between samples of 2000;
    // frame 7 lies halfway between the last sample and the silence after it, which gives 1000, and
    // everything from frame 8 on is zero.
    const float expect = i < 7 ? 2000 * kScale : (i == 7 ? 1000 * kScale : 0.0f);
    EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(i)], expect) << "frame " << i;
  }
}

TEST_F(AudioEngineTest, MissingCueIsLoggedOncePerNumber) {
  AudioEngine engine(tasks_, mixer_);
  engine.SetBankDirectory(dir_.Path().string());
  engine.AddBank("CueSheet_0", "b.acb");
  tasks_.RunReplies();
  SoundSource se(engine);
  // Six plays of two unknown numbers, one of them negative, must give two warnings: a cue that is
  // asked for again and again does not fill the log. Cue 5 is in the bank and adds none.
  for (int i = 0; i < 3; ++i) {
    se.Play(26);
    se.Play(-4);
  }
  se.Play(5);
  EXPECT_EQ(log_.Count(LogLevel::Warning), 2u);
  const auto lines = log_.Lines();
  bool named = false;
  // Searches all the lines, so the test does not depend on the order in which they were logged.
  for (const auto& line : lines) named = named || line.second.find("cue 26") != std::string::npos;
  EXPECT_TRUE(named);
}

TEST_F(AudioEngineTest, ReaddingANameReplacesTheBank) {
  WriteBank("newer.acb", {MakeCue(3, {1})});
  AudioEngine engine(tasks_, mixer_);
  engine.SetBankDirectory(dir_.Path().string());
  engine.AddBank("CueSheet_0", "b.acb");
  tasks_.RunReplies();
  engine.AddBank("CueSheet_0", "newer.acb");
  tasks_.RunReplies();
  const auto bank = engine.GetBank("CueSheet_0");
  ASSERT_NE(bank, nullptr);
  EXPECT_NE(bank->Find(3), nullptr);
  // The new bank takes the old one's place entirely; the cues are not merged, so cue 0 of the
  // first file is gone.
  EXPECT_EQ(bank->Find(0), nullptr);
}

TEST_F(AudioEngineTest, ReplyAfterTheEngineIsGoneIsHarmless) {
  {
    // The inner scope destroys the engine while its load is still waiting for RunReplies. The
    // runner belongs to the fixture and lives on, so the reply is run with no engine left to
    // receive it.
    AudioEngine engine(tasks_, mixer_);
    engine.SetBankDirectory(dir_.Path().string());
    engine.AddBank("CueSheet_0", "b.acb");
  }
  tasks_.RunReplies();
  // The late reply has been dealt with and does not leave the runner busy.
  EXPECT_FALSE(tasks_.Busy());
}

}  // namespace
}  // namespace zoki::audio
