// The bank tool as a user runs it, and the bank the build made with it.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "audio_test_util.hpp"
#include "platform/audio/bank.hpp"
#include "platform/audio/levels.hpp"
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

TEST_F(BankTool, RefusesABankTheGameWouldNotRead) {
  // 27 files of 5 MiB of 8-bit sound each: every sample takes two bytes in the bank, so the
  // 26th file takes it past the 256 MiB the game reads. The files are sparse: nothing is
  // written to the disk but their headers.
  constexpr std::uint32_t kDataBytes = 5u << 20;
  std::vector<std::string> args = {dir_.File("big.acb")};
  for (int i = 0; i < kCues; ++i) {
    std::vector<std::uint8_t> header = Wav16Header(48000, 1, kDataBytes);
    header[28] = 0x80;  // byte rate 48000: one byte a frame
    header[29] = 0xBB;
    header[30] = 0;
    header[32] = 1;  // block align
    header[34] = 8;  // bits per sample
    args.push_back(dir_.File("long" + std::to_string(i) + ".wav"));
    std::string error;
    ASSERT_TRUE(WriteFileBytes(args.back(), header, error)) << error;
    std::filesystem::resize_file(args.back(), header.size() + kDataBytes);
  }
  const Outcome run = RunTool(dir_, args);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("long25.wav"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("limit of 268435456 bytes (256 MiB)"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("big.acb")));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("big.acb.tmp")));
}

// The bank the build made: what the game and the mixer rely on.
class ShippedBank : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    LoadResult loaded = LoadBankFile(std::string(ZOKI_TEST_ASSET_DIR) + "/CueSheet_0.acb");
    error_ = loaded.error;
    bank_ = std::move(loaded.bank);
  }
  static void TearDownTestSuite() { bank_.reset(); }
  void SetUp() override { ASSERT_TRUE(bank_) << error_; }
  static const Cue& At(int number) { return *bank_->Find(number); }

  static inline std::shared_ptr<const Bank> bank_;
  static inline std::string error_;
};

const std::vector<int> kKicksAndToms = {0, 3, 4, 5, 7};

TEST_F(ShippedBank, HoldsTwentySevenShortCuesLevelledForMixing) {
  ASSERT_EQ(bank_->Cues().size(), static_cast<std::size_t>(kCues));
  // Drums and ticks must stay apart at a sixteenth of ~70 ms.
  const std::vector<int> drums = {0, 1, 3, 4, 5, 6, 7, 8, 22, 23};
  for (const CueInfo& info : bank_->Describe()) {
    SCOPED_TRACE("cue " + std::to_string(info.number));
    const Level level = MeasureLevel(At(info.number).samples);
    // Loud enough for a phone at the default volume, with room for the drum of its step.
    EXPECT_LE(Dbfs(level.peak), -3.0);
    EXPECT_GE(Dbfs(level.peak), -14.0);
    EXPECT_LE(info.durationSeconds, 1.2);
    if (std::find(drums.begin(), drums.end(), info.number) != drums.end()) {
      EXPECT_LT(info.durationSeconds, 0.15);
    }
  }
}

TEST_F(ShippedBank, KicksAndTomsReachIntoWhatAPhonePlays) {
  for (int cue : kKicksAndToms) {
    EXPECT_GE(Spectrum(At(cue)).BandShare(150.0, 400.0), 0.35) << "cue " << cue;
  }
}

TEST_F(ShippedBank, FootfallsStandApartFromTheDrumsOfTheirSteps) {
  // The drums each sixteenth can bring over the four bars of the cycle, and each walker kind's
  // cue and moving sixteenths.
  const std::map<int, std::vector<int>> drumsOn = {
      {0, {7, 0, 4}}, {4, {7, 0, 4}}, {8, {7, 0, 4}}, {12, {7, 0, 4, 3}},
      {2, {8, 1, 6}}, {6, {8, 1, 6}}, {10, {8, 1, 6}}, {14, {8, 1, 6, 5}},
  };
  struct Kind {
    int kind, cue;
    std::vector<int> steps;
  };
  const Kind kinds[] = {
      {1, 23, {0, 4, 8, 12}}, {2, 22, {2, 6, 10, 14}}, {3, 19, {0, 8}},     {4, 17, {12, 14}},      {5, 20, {0, 2, 12, 14}},
      {6, 24, {0, 3, 6, 12}}, {7, 22, {2, 3, 6, 7}},   {8, 19, {6, 8}},     {9, 18, {0, 2}},        {10, 21, {8, 9, 11, 14}},
  };
  for (const Kind& k : kinds) {
    const double footfall = Spectrum(At(k.cue)).MedianHz();
    for (int step : k.steps) {
      auto it = drumsOn.find(step);
      if (it == drumsOn.end()) continue;
      for (int drum : it->second) {
        SCOPED_TRACE("kind " + std::to_string(k.kind) + " (cue " + std::to_string(k.cue) + ") with drum " + std::to_string(drum) +
                     " on step " + std::to_string(step));
        const double octaves = std::log2(footfall / Spectrum(At(drum)).MedianHz());
        // Kicks and toms are pitched: the footfall sits an octave above them at least. Snares
        // and the clap are noise, a timbre of their own; half an octave apart is enough there.
        const bool pitched = std::find(kKicksAndToms.begin(), kKicksAndToms.end(), drum) != kKicksAndToms.end();
        if (pitched) {
          EXPECT_GE(octaves, 1.0);
        } else {
          EXPECT_GE(std::abs(octaves), 0.5);
        }
      }
    }
  }
}

TEST_F(ShippedBank, CuesHaveTheirPlacesInTheStereoField) {
  int left = 0;
  int right = 0;
  for (const Cue& cue : bank_->Cues()) {
    left += cue.pan < 0.0f ? 1 : 0;
    right += cue.pan > 0.0f ? 1 : 0;
  }
  EXPECT_GE(left, 4);
  EXPECT_GE(right, 4);
  for (int kick : {0, 4, 7}) EXPECT_EQ(At(kick).pan, 0.0f) << "the kicks hold the middle";
}

}  // namespace
}  // namespace zoki::audio
