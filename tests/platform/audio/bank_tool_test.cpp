// The bank tool as a user runs it, and the bank the build made with it.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "audio_test_util.hpp"
#include "platform/audio/bank.hpp"
#include "platform/audio/wav.hpp"

namespace zoki::audio {
namespace {

constexpr int kCues = 27;

const std::string& ToolPath() {
  // tools/bank/CMakeLists.txt puts the tool here, next to the asset folder.
  static const std::string path = std::string(ZOKI_TEST_ASSET_DIR) + "/../tools/bank/zoki-bank";
  return path;
}

struct Outcome {
  int status = -1;
  std::string err;
};

Outcome RunTool(const testing::ScratchDir& dir, const std::vector<std::string>& args) {
  std::string command = ToolPath();
  for (const std::string& a : args) command += " '" + a + "'";
  const std::string errFile = dir.File("stderr.txt");
  command += " >/dev/null 2>'" + errFile + "'";
  const int raw = std::system(command.c_str());
  Outcome out;
  out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(errFile);
  std::stringstream text;
  text << in.rdbuf();
  out.err = text.str();
  return out;
}

/// 27 WAV files of mixed kinds; file i holds one frame of value (i + 1) * 100.
std::vector<std::string> WriteWavs(const testing::ScratchDir& dir) {
  std::vector<std::string> paths;
  for (int i = 0; i < kCues; ++i) {
    const int rate = i % 3 == 0 ? 44100 : 48000;
    const int channels = i % 2 == 0 ? 1 : 2;
    const std::vector<std::int16_t> frame(static_cast<std::size_t>(channels), static_cast<std::int16_t>((i + 1) * 100));
    std::string error;
    paths.push_back(dir.File("cue" + std::to_string(i) + ".wav"));
    EXPECT_TRUE(WriteFileBytes(paths.back(), EncodeWav16(rate, channels, frame), error)) << error;
  }
  return paths;
}

class BankTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::ifstream(ToolPath()).good()) GTEST_FAIL() << "zoki-bank not built at " << ToolPath();
  }
  testing::ScratchDir dir_;
};

TEST_F(BankTool, BuildsABankFromTwentySevenWavFiles) {
  std::vector<std::string> args = {dir_.File("out.acb")};
  for (const std::string& p : WriteWavs(dir_)) args.push_back(p);
  const Outcome run = RunTool(dir_, args);
  ASSERT_EQ(run.status, 0) << run.err;
  const LoadResult bank = LoadBankFile(dir_.File("out.acb"));
  ASSERT_TRUE(bank) << bank.error;
  ASSERT_EQ(bank.bank->Cues().size(), static_cast<std::size_t>(kCues));
  const Cue* last = bank.bank->Find(26);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->channels, 1);
  EXPECT_EQ(last->sampleRate, 48000);
  EXPECT_EQ(last->samples, std::vector<std::int16_t>{2700});
}

TEST_F(BankTool, RefusesBadInputWithStatusOne) {
  const std::vector<std::string> wavs = WriteWavs(dir_);
  std::string error;
  ASSERT_TRUE(WriteFileBytes(dir_.File("junk.wav"), std::vector<std::uint8_t>(40, 7), error));
  std::vector<std::uint8_t> adpcm = EncodeWav16(8000, 1, std::vector<std::int16_t>{1, 2});
  adpcm[20] = 2;  // format tag: ADPCM
  ASSERT_TRUE(WriteFileBytes(dir_.File("adpcm.wav"), adpcm, error));

  auto withFile = [&](std::size_t index, const std::string& file) {
    std::vector<std::string> args = {dir_.File("out.acb")};
    for (std::size_t i = 0; i < wavs.size(); ++i) args.push_back(i == index ? file : wavs[i]);
    return args;
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string expect;
  };
  const Case cases[] = {
      {"no arguments", {}, "usage"},
      {"too few files", {dir_.File("out.acb"), wavs[0], wavs[1]}, "expected 27 WAV files"},
      {"too many files", [&] { auto a = withFile(99, ""); a.push_back(wavs[0]); return a; }(), "got 28"},
      {"unreadable file", withFile(5, dir_.File("none.wav")), "none.wav"},
      {"not a WAV", withFile(13, dir_.File("junk.wav")), "junk.wav: not a WAV"},
      {"unsupported encoding", withFile(26, dir_.File("adpcm.wav")), "unsupported encoding"},
      {"unknown option", {"--frobnicate"}, "unknown option"},
      {"bad voice option", {"--synth", dir_.File("out.acb"), "--voice", "3=x.wav"}, "voice cues"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = RunTool(dir_, c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.expect), std::string::npos) << "stderr: " << run.err;
    EXPECT_FALSE(std::ifstream(dir_.File("out.acb")).good()) << "a refused run must not leave a bank";
  }
}

TEST_F(BankTool, SynthSurvivesAnUnreadableVoice) {
  const Outcome run = RunTool(dir_, {"--synth", dir_.File("s.acb"), "--voice", "10=" + dir_.File("none.wav")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("synthesized voice"), std::string::npos) << run.err;
  const LoadResult bank = LoadBankFile(dir_.File("s.acb"));
  ASSERT_TRUE(bank) << bank.error;
  ASSERT_NE(bank.bank->Find(10), nullptr);
  EXPECT_GT(bank.bank->Find(10)->Frames(), 0u);
}

// The bank the build made: what the game and the mixer rely on.
TEST(ShippedBank, HoldsTwentySevenCuesLevelledForMixing) {
  const LoadResult bank = LoadBankFile(std::string(ZOKI_TEST_ASSET_DIR) + "/CueSheet_0.acb");
  ASSERT_TRUE(bank) << bank.error;
  const std::vector<CueInfo> infos = bank.bank->Describe();
  ASSERT_EQ(infos.size(), static_cast<std::size_t>(kCues));
  // Drums and ticks must stay apart at a sixteenth of ~70 ms.
  const std::vector<int> drums = {0, 1, 3, 4, 5, 6, 7, 8, 22, 23};
  for (const CueInfo& info : infos) {
    SCOPED_TRACE("cue " + std::to_string(info.number));
    const Cue& cue = *bank.bank->Find(info.number);
    int peak = 0;
    for (std::int16_t s : cue.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 0) << "silent cue";
    // Eight cues at once must not clip.
    EXPECT_LE(peak * 8, 32767);
    EXPECT_LE(info.durationSeconds, 1.2);
    if (std::find(drums.begin(), drums.end(), info.number) != drums.end()) {
      EXPECT_LT(info.durationSeconds, 0.15);
    }
  }
}

}  // namespace
}  // namespace zoki::audio
