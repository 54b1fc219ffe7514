// The real-time output of the page: a Web Audio context whose script node pulls the same
// audio::Mixer the desktop's SDL callback pulls.
//
// Browsers let a page make sound only after a gesture, so the context starts suspended and the
// page resumes it on the first tap, click or key (library_zoki.js). Until the stream runs, the
// mixer is rendered and thrown away with the clock, as the null device does, so cues of the
// title screen neither pile up nor all sound at once later.
//
// Clock: the script node's buffers are played back to back on the context's clock, from the
// context frame its first buffer was given for (that buffer's playback time); a buffer the page
// fills late is played as silence, but the ones after it keep their places. So the context frame
// of every mixer frame is known, and the output timestamp tells which context time is heard at a
// given moment of the page's clock. From the two, RenderUntil knows which mixer frame is heard at
// the moment the frame's clock was read, and the same StreamAligner as on the desktop keeps the
// game clock on it. (Later playback times are not used: browsers hand out several buffers at
// once with the same one, and it wanders by a third of a buffer.) A play at clock time T is then
// heard at T + latency, where the latency covers what the browser holds already: two script
// buffers, the context's own output latency, and two frames for step cues placed before the
// clock.
//
// One thread: the script node's callback runs on the page's main thread, between frames.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio_device.hpp"
#include "platform/audio/audio_engine.hpp"
#include "platform/audio/mixer.hpp"
#include "platform/sdl/stream_aligner.hpp"

namespace zoki::browser {

class WebAudioDevice final : public audio::AudioDevice {
 public:
  static constexpr int kDefaultBufferFrames = 1024;
  static constexpr int kLatencyBuffers = 2;

  /// Makes the context (suspended until a gesture) and its script node of `bufferFrames`
  /// frames (a power of two from 256 to 16384). Null when the page has no Web Audio; the caller
  /// plays on silently.
  static std::unique_ptr<WebAudioDevice> Open(audio::Mixer& mixer, audio::AudioEngine& engine, int bufferFrames,
                                              double frameSeconds);
  ~WebAudioDevice() override;
  WebAudioDevice(const WebAudioDevice&) = delete;
  WebAudioDevice& operator=(const WebAudioDevice&) = delete;

  void RenderUntil(double clockSeconds) override;
  void Close() override;
  /// The page's clock (performance.now(), ms) at which this frame's time was taken.
  void SetFrameStamp(double ms) { frameStampMs_ = ms; }

  /// The script node's callback: mixes the next `frames` frames of the stream; `playbackTime` is
  /// the context time the browser gives for them, `outputLatency` what the context adds after
  /// the mix. Returns the interleaved stereo samples.
  const float* Render(int frames, double playbackTime, double outputLatency);

  /// The page's clock (ms) at which output frame `frame` is heard; false before the stream runs.
  bool HeardAtMs(std::int64_t frame, double& ms) const;

  bool running() const { return renders_ > 0; }
  int bufferFrames() const { return bufferFrames_; }
  std::int64_t latencyFrames() const { return latencyFrames_; }
  const sdl::StreamAligner& aligner() const { return aligner_; }
  std::uint64_t renders() const { return renders_; }

 private:
  WebAudioDevice(audio::Mixer& mixer, audio::AudioEngine& engine, int bufferFrames, double frameSeconds);
  /// The mixer frame heard at page time `ms`; false before the stream runs.
  bool StreamFrameAt(double ms, double& frame) const;

  audio::Mixer& mixer_;
  audio::AudioEngine& engine_;
  sdl::StreamAligner aligner_;
  int handle_ = 0;  // the page's context, 0 once closed
  int bufferFrames_;
  double frameSeconds_;
  std::int64_t latencyFrames_ = 0;
  double frameStampMs_ = 0.0;
  std::vector<float> buffer_;
  // The stream: the mixer frame of its first sample and the context frame that sample played at.
  std::int64_t firstPosition_ = 0;
  double firstContextFrame_ = 0.0;
  std::uint64_t renders_ = 0;
};

}  // namespace zoki::browser
