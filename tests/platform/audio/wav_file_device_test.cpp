/*
 * Tests the two devices that a clock drives instead of sound hardware: one writes the mixer's
 * output to a WAV file, the other throws it away. RenderUntil takes a time in seconds and pulls
 * the mixer forward to that time in frames at 48 kHz. RenderRun produces a file from a short run,
 * and the cases read it back as raw bytes and through ParseWav. A cue has to be queued before the
 * RenderUntil call that passes its start.
 */
#include "platform/audio/wav_file_device.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "audio_test_util.hpp"
#include "platform/audio/null_device.hpp"
#include "platform/audio/wav.hpp"

namespace zoki::audio {
namespace {

using testing::MakeCue;

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  // The read is capped at 64 MiB. The check is an EXPECT because gtest's ASSERT macros cannot be
  // used in a function that returns a value.
  EXPECT_TRUE(ReadFileBytes(path, 1u << 26, bytes, error)) << error;
  return bytes;
}

// Reads four bytes, lowest first, without a bounds check, so the caller makes sure that at + 3
// lies inside the file.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

/// Renders a short run the way the headless driver does: 60 frames a second, a cue on frame 3,
/// RenderUntil at the end of every frame and at the end of the run.
void RenderRun(const std::string& path, int frames, double endClock) {
  Mixer mixer;
  const auto bank = testing::MakeBank({MakeCue(0, std::vector<std::int16_t>(100, 20000))});
  WavFileDevice device(mixer, path);
  ASSERT_TRUE(device.IsOpen());
  for (int f = 1; f <= frames; ++f) {
    const double clock = f / 60.0;
    // Frame 3 is 0.05 s, so the cue starts at sample 2400. Rounding keeps a product a hair below
    // 2400 from landing on 2399. The RenderUntil below stops just before that sample, so the cue
    // is first heard in frame 4's stretch.
    if (f == 3) mixer.Play(bank, 0, std::llround(clock * 48000), 1.0f);
    device.RenderUntil(clock);
  }
  device.RenderUntil(endClock);
  device.RenderUntil(endClock - 0.1);  // the clock never runs back; nothing happens
  EXPECT_EQ(device.FramesWritten(), static_cast<std::int64_t>(std::floor(endClock * 48000)));
  device.Close();
}

TEST(WavFileDevice, WritesExactlyTheFramesOfTheClockWithAValidHeader) {
  testing::ScratchDir dir;
  const double end = 10.0 / 60.0 + 0.00001;  // not on a frame boundary: floor decides
  RenderRun(dir.File("run.wav"), 10, end);
  const std::vector<std::uint8_t> bytes = ReadAll(dir.File("run.wav"));
  // The end is 8000.48 samples, so 8000 frames are written: 32000 data bytes after a 44-byte
  // header. The size at offset 4 leaves out the first 8 bytes, hence 36 plus the data.
  const auto frames = static_cast<std::uint32_t>(std::floor(end * 48000));
  ASSERT_EQ(bytes.size(), 44u + frames * 4u);
  EXPECT_EQ(Le32(bytes, 4), 36u + frames * 4u);
  EXPECT_EQ(Le32(bytes, 40), frames * 4u);

  WavAudio audio;
  std::string error;
  ASSERT_TRUE(ParseWav(bytes, audio, error)) << error;
  EXPECT_EQ(audio.sampleRate, 48000);
  EXPECT_EQ(audio.channels, 2);
  ASSERT_EQ(audio.Frames(), frames);
  // The cue of frame 3 starts at frame 3 / 60 s = sample 2400, and lasts 100 frames.
  EXPECT_EQ(audio.samples[2 * 2399], 0.0f);
  // Index 2 * n is the left sample of frame n and 2 * n + 1 the right. The tolerance allows for
  // the trip through 16 bits, where one step is about 0.00003.
  EXPECT_NEAR(audio.samples[2 * 2400], 20000.0f / 32768.0f, 1e-4);
  EXPECT_NEAR(audio.samples[2 * 2499 + 1], 20000.0f / 32768.0f, 1e-4);
  EXPECT_EQ(audio.samples[2 * 2500], 0.0f);
}

TEST(WavFileDevice, SameRunGivesTheSameBytes) {
  testing::ScratchDir dir;
  RenderRun(dir.File("a.wav"), 7, 7 / 60.0);
  RenderRun(dir.File("b.wav"), 7, 7 / 60.0);
  // The whole file is compared, so the header may not hold anything that changes from run to run.
  EXPECT_EQ(ReadAll(dir.File("a.wav")), ReadAll(dir.File("b.wav")));
}

TEST(WavFileDevice, UnwritablePathIsLoggedAndTheMixerStillAdvances) {
  testing::LogCatcher log;
  testing::ScratchDir dir;
  Mixer mixer;
  WavFileDevice device(mixer, dir.File("no/such/folder/run.wav"));
  EXPECT_FALSE(device.IsOpen());
  // The failure is logged by the constructor, so the log catcher has to be in place before the
  // device is built.
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  device.RenderUntil(0.5);
  EXPECT_EQ(mixer.Position(), 24000);
  device.Close();
}

TEST(NullDevice, AdvancesToTheClockAndDrainsPlays) {
  Mixer mixer;
  NullDevice device(mixer);
  const auto bank = testing::MakeBank({MakeCue(0, {1, 2, 3})});
  mixer.Play(bank, 0, 10, 1.0f);
  device.RenderUntil(0.1);
  EXPECT_EQ(mixer.Position(), 4800);
  device.RenderUntil(-1.0);
  device.RenderUntil(std::nan(""));
  // A clock that goes back and one that is not a number are both ignored, and the position stays
  // at 0.1 s.
  EXPECT_EQ(mixer.Position(), 4800);
  EXPECT_EQ(mixer.ActiveVoices(), 0);
}

}  // namespace
}  // namespace zoki::audio
