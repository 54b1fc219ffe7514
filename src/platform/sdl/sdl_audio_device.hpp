// The real-time output: SDL2's audio device at the mixer's rate, float stereo, a small buffer.
// Its callback calls Mixer::Render and notes when it ran; it takes no lock, allocates nothing
// and does no I/O. On the frame thread, RenderUntil lines the game clock up with the stream
// (see stream_aligner.hpp); docs/desktop.md tells the whole timing design.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/audio_device.hpp"
#include "platform/audio/audio_engine.hpp"
#include "platform/audio/mixer.hpp"
#include "platform/audio/stream_aligner.hpp"

namespace zoki::sdl {

class SdlAudioDevice final : public audio::AudioDevice {
 public:
  static constexpr int kDefaultBufferFrames = 512;
  /// Buffers between the clock and the sound: room for the callback rendering ahead of the
  /// stream position and for one frame's work.
  static constexpr int kLatencyBuffers = 2;

  /// The buffer size to ask for: ZOKI_AUDIO_BUFFER when it is a whole number from 64 to 512,
  /// else `fallback`.
  static int BufferFramesFromEnvironment(int fallback = kDefaultBufferFrames);

  /// Opens the default output with `bufferFrames` frames a callback and sets the engine's
  /// latency: two buffers, plus two frames of `frameSeconds`, because a cue on a beat step may be
  /// placed up to two frames before the clock (the step fell inside a frame, and a walker may play
  /// its step in the frame after). Null, with `error`
  /// set, when there is no device (the caller goes on with the null device). SDL's audio
  /// subsystem must be up.
  static std::unique_ptr<SdlAudioDevice> Open(audio::Mixer& mixer, audio::AudioEngine& engine, int bufferFrames,
                                              double frameSeconds, std::string& error);
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  /// The stream renders itself; this keeps the clock aligned with it, with the stream's position
  /// read at the last SetFrameStamp (the moment the clock was read), else now.
  void RenderUntil(double clockSeconds) override;
  /// Stops the callback and closes the device; nothing plays after it.
  void Close() override;

  /// The performance-counter reading at which the frame loop measured this frame's time.
  void SetFrameStamp(std::uint64_t counter) { frameStamp_ = counter; }

  int bufferFrames() const { return bufferFrames_; }
  std::int64_t latencyFrames() const { return latencyFrames_; }
  const audio::StreamAligner& aligner() const { return aligner_; }
  /// Callbacks so far.
  std::uint64_t callbacks() const { return callbacks_.load(std::memory_order_relaxed); }

 private:
  SdlAudioDevice(audio::Mixer& mixer, audio::AudioEngine& engine);
  static void Callback(void* user, std::uint8_t* stream, int len);
  /// The stream position in frames at performance-counter reading `counter`; false before the
  /// first callback.
  bool StreamFrameAt(std::uint64_t counter, double& frame) const;

  audio::Mixer& mixer_;
  audio::AudioEngine& engine_;
  audio::StreamAligner aligner_;
  std::uint32_t device_ = 0;
  int bufferFrames_ = kDefaultBufferFrames;
  std::int64_t latencyFrames_ = 0;
  double counterRate_ = 1.0;
  std::uint64_t frameStamp_ = 0;
  // Written by the callback, read by the frame thread: the mixer position at the start of the
  // last callback and the counter then, under a sequence number (odd while being written).
  std::atomic<std::uint32_t> seq_{0};
  std::atomic<std::int64_t> lastPosition_{0};
  std::atomic<std::uint64_t> lastCounter_{0};
  std::atomic<std::uint64_t> callbacks_{0};
};

}  // namespace zoki::sdl
