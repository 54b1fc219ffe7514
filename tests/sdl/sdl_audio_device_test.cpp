// The real-time output, on SDL's "disk" audio driver: a device that writes the stream to a file
// at the pace of a sound card, so the callback and the clock alignment run without speakers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/audio/audio_engine.hpp"
#include "platform/audio/mixer.hpp"
#include "platform/sdl/sdl_audio_device.hpp"
#include "platform/tasks.hpp"

namespace zoki::sdl {
namespace {

TEST(SdlAudioDeviceTest, CallbackRendersAndTheClockLinesUpWithTheStream) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("zoki-disk-audio-" + std::to_string(::getpid()) + ".raw");
  SDL_setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  if (SDL_AudioInit("disk") != 0) GTEST_SKIP() << "SDL has no disk audio driver: " << SDL_GetError();

  InlineTaskRunner tasks;
  audio::Mixer mixer;
  audio::AudioEngine engine(tasks, mixer);
  std::string error;
  auto device = SdlAudioDevice::Open(mixer, engine, 256, 1.0 / 60.0, error);
  ASSERT_NE(device, nullptr) << error;
  EXPECT_EQ(device->bufferFrames(), 256);
  EXPECT_EQ(device->latencyFrames(), 2 * 256 + 2 * 800);

  // A clock that starts late: its origin must be set from the stream, not assumed.
  const double clockStart = 7.0;
  const auto t0 = std::chrono::steady_clock::now();
  double clock = clockStart;
  for (int i = 0; i < 40 && device->callbacks() < 8; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    clock = clockStart + std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    device->RenderUntil(clock);
  }
  ASSERT_GE(device->callbacks(), 8u) << "the disk driver did not call back";
  EXPECT_TRUE(device->aligner().started());
  // A play now starts about one latency after the stream's present position: never in the past,
  // never far ahead.
  const std::int64_t at = engine.FrameAt(clock) - mixer.Position();
  EXPECT_GE(at, 0);
  EXPECT_LE(at, device->latencyFrames() + 3 * 256);

  device->Close();
  const std::uint64_t after = device->callbacks();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(device->callbacks(), after);  // closed means no more callbacks
  device->RenderUntil(clock + 1.0);       // and nothing to align
  device.reset();
  SDL_AudioQuit();
  std::filesystem::remove(file);
}

TEST(SdlAudioDeviceTest, BufferSizeFromTheEnvironmentOnlyWhenSensible) {
  struct Case {
    const char* value;
    int expect;
  } cases[] = {{"256", 256}, {"512", 512}, {"64", 64}, {"4096", 512}, {"32", 512}, {"lots", 512}, {"", 512}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SDL_setenv("ZOKI_AUDIO_BUFFER", c.value, 1);
    EXPECT_EQ(SdlAudioDevice::BufferFramesFromEnvironment(), c.expect);
  }
  unsetenv("ZOKI_AUDIO_BUFFER");
}

}  // namespace
}  // namespace zoki::sdl
