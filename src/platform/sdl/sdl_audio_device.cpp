/*
 * Plays the mixer through SDL's audio callback and works out for the frame thread where the stream
 * stands. Open sets the device up, gives the engine its latency and lets the callback start. From
 * then on two threads are at work: the callback renders sound and publishes a position with its
 * time, and RenderUntil turns that pair into a stream frame for the aligner. The pair goes across
 * under a sequence number, so neither thread takes a lock here.
 */
#include "platform/sdl/sdl_audio_device.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zoki::sdl {

int SdlAudioDevice::BufferFramesFromEnvironment(int fallback) {
  const char* env = std::getenv("ZOKI_AUDIO_BUFFER");
  if (!env || !*env) return fallback;
  char* end = nullptr;
  const long v = std::strtol(env, &end, 10);
  // The whole value must be a number: "256" passes, while "256k" stops at the k and "1024" is out
  // of range, so both give the fallback.
  if (!end || *end != '\0' || v < 64 || v > 512) return fallback;
  return static_cast<int>(v);
}

SdlAudioDevice::SdlAudioDevice(audio::Mixer& mixer, audio::AudioEngine& engine)
    : mixer_(mixer), engine_(engine), aligner_(mixer.OutputRate()) {}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(audio::Mixer& mixer, audio::AudioEngine& engine, int bufferFrames,
                                                     double frameSeconds, std::string& error) {
  std::unique_ptr<SdlAudioDevice> self(new SdlAudioDevice(mixer, engine));
  SDL_AudioSpec want{};
  want.freq = mixer.OutputRate();
  want.format = AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(audio::Mixer::kChannels);
  want.samples = static_cast<Uint16>(std::clamp(bufferFrames, 64, 4096));
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = self.get();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants, so the callback always sees
  // our rate, format and buffer size.
  self->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (self->device_ == 0) {
    error = SDL_GetError();
    if (error.empty()) error = "no audio output device";
    return nullptr;
  }
  self->bufferFrames_ = have.samples;
  // With 512-frame buffers at 48000 Hz and frames of 1/64 s this is 2 * 512 + 2 * 750 = 2524
  // frames. A frame time above 0.05 s counts as 0.05.
  self->latencyFrames_ = static_cast<std::int64_t>(have.samples) * kLatencyBuffers +
                         2 * static_cast<std::int64_t>(std::ceil(std::clamp(frameSeconds, 0.0, 0.05) * have.freq));
  self->counterRate_ = static_cast<double>(SDL_GetPerformanceFrequency());
  engine.SetLatencyFrames(self->latencyFrames());
  // SDL opens a device paused, so everything above is set before the first callback can run.
  SDL_PauseAudioDevice(self->device_, 0);
  return self;
}

SdlAudioDevice::~SdlAudioDevice() { Close(); }

void SdlAudioDevice::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);  // waits for a callback in flight
  device_ = 0;
}

void SdlAudioDevice::Callback(void* user, std::uint8_t* stream, int len) {
  auto* self = static_cast<SdlAudioDevice*>(user);
  // Time and position are read before Render, so that they belong to the first frame of this
  // buffer.
  const std::uint64_t now = SDL_GetPerformanceCounter();
  const std::int64_t position = self->mixer_.Position();
  const int frames = len / static_cast<int>(sizeof(float) * audio::Mixer::kChannels);
  self->mixer_.Render(reinterpret_cast<float*>(stream), frames);
  const std::uint32_t s = self->seq_.load(std::memory_order_relaxed);
  // Odd from here on: a reader that sees this number tries again. The fence keeps the two values
  // from becoming visible before it.
  self->seq_.store(s + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  self->lastPosition_.store(position, std::memory_order_relaxed);
  self->lastCounter_.store(now, std::memory_order_relaxed);
  self->seq_.store(s + 2, std::memory_order_release);
  self->callbacks_.fetch_add(1, std::memory_order_relaxed);
}

bool SdlAudioDevice::StreamFrameAt(std::uint64_t counter, double& frame) const {
  std::int64_t position = 0;
  std::uint64_t stamp = 0;
  for (;;) {
    const std::uint32_t before = seq_.load(std::memory_order_acquire);
    position = lastPosition_.load(std::memory_order_relaxed);
    stamp = lastCounter_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    // An even number that is the same before and after means both values come from one callback.
    if ((before & 1u) == 0 && before == seq_.load(std::memory_order_relaxed)) {
      if (before == 0) return false;  // no callback yet
      break;
    }
  }
  // Between callbacks the stream moves on at its rate. The last callback may also have come
  // after the reading. Never further than two buffers either way, in case callbacks have stopped.
  double elapsed = (static_cast<double>(counter) - static_cast<double>(stamp)) / counterRate_;
  // For 512 frames at 48000 Hz the reach is about 21 ms, or 1024 frames.
  const double reach = 2.0 * bufferFrames_ / mixer_.OutputRate();
  elapsed = std::clamp(elapsed, -reach, reach);
  frame = static_cast<double>(position) + elapsed * mixer_.OutputRate();
  return true;
}

void SdlAudioDevice::RenderUntil(double clockSeconds) {
  if (device_ == 0) return;
  double frame = 0.0;
  if (!StreamFrameAt(frameStamp_ != 0 ? frameStamp_ : SDL_GetPerformanceCounter(), frame)) return;
  const std::int64_t before = aligner_.origin();
  const bool first = !aligner_.started();
  const std::int64_t origin = aligner_.Update(clockSeconds, frame);
  // The first origin is passed on even if it equals the aligner's initial value, as the engine has
  // not been given one yet.
  if (first || origin != before) engine_.SetOriginFrames(origin);
}

}  // namespace zoki::sdl
