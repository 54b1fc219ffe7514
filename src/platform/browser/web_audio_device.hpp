// The real-time output of the page: a Web Audio context playing the same audio::Mixer the
// desktop's SDL callback pulls.
//
// Two ways to feed it, chosen by what the page may use:
// - an audio worklet (https, or the page on this machine): every frame, RenderUntil mixes ahead
//   of what the context plays by kLeadFrames and hands the chunk over; the worklet plays the
//   chunks back to back and reports which mixer frame it plays at which context frame, so a
//   chunk that comes late delays the sound but loses none of it, and the mapping stays exact;
// - a script node (a plain http page on the local network, where browsers offer no worklets):
//   it pulls the mixer on the main thread as the SDL callback does; its buffers play back to back
//   from the first one's playback time.
//
// Browsers let a page make sound only after a gesture, so the context starts suspended and the
// page resumes it on the first tap, click or key (zoki-page.js). Until the stream runs, the mixer
// is rendered and thrown away with the clock, as the null device does, so cues of the title
// screen neither pile up nor all sound at once later.
//
// Clock: the page knows which mixer frame is heard at a moment of the page's clock (the context's
// output timestamp and the mapping above). Once the stream runs, the game's frame times come from
// that sound clock itself (ClockSeconds): the game clock then never parts from the stream, so the
// origin set at the first reading stays as it is, and the cues of a bar keep their exact spacing.
// (Web Audio's clock may run a percent off the page's, and a correction of the origin during a
// bar would move the drums after it.) The StreamAligner, fed the same reading, only snaps after a
// stall. A play at clock time T is heard at T + latency; the latency covers what is mixed ahead
// of the sound heard (the lead or the script buffers, and the context's own output latency) and
// two frames for step cues placed before the clock. It is set when the stream starts, with room
// for a late frame; it grows only if the browser later takes more ahead.
//
// One thread: the worklet runs on the browser's audio thread but shares nothing with the mixer;
// the script node's callback runs on the page's main thread, between frames.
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
  /// The script node's buffer.
  static constexpr int kDefaultBufferFrames = 1024;
  /// How far the worklet's chunks reach beyond what the context plays: a frame and a half at 60
  /// frames a second, so that one late frame does not starve it.
  static constexpr int kLeadFrames = 1600;
  /// Frames of room kept beyond what is mixed ahead of the sound heard.
  static constexpr int kLatencyMargin = 256;

  /// Makes the context (suspended until a gesture). `bufferFrames` is the script node's buffer
  /// (a power of two from 256 to 16384). Null when the page has no Web Audio; the caller plays on
  /// silently.
  static std::unique_ptr<WebAudioDevice> Open(audio::Mixer& mixer, audio::AudioEngine& engine, int bufferFrames,
                                              double frameSeconds);
  ~WebAudioDevice() override;
  WebAudioDevice(const WebAudioDevice&) = delete;
  WebAudioDevice& operator=(const WebAudioDevice&) = delete;

  void RenderUntil(double clockSeconds) override;
  void Close() override;

  /// The script node's callback: mixes the next `frames` frames of the stream. Returns the
  /// interleaved stereo samples.
  const float* Render(int frames);

  /// The page's clock (ms) at which output frame `frame` is heard; false before the stream runs.
  bool HeardAtMs(std::int64_t frame, double& ms) const;

  /// The clock the frames run on, in seconds, read at page time `ms` (performance.now()): the
  /// page's clock until the stream runs, then the sound's, carried on from where the page's was.
  /// Never goes back. Call once a frame, before the frame; that frame's RenderUntil uses the same
  /// reading.
  double ClockSeconds(double ms);

  bool running() const { return streaming_; }
  /// The mixer frame the next Render begins at.
  std::int64_t position() const { return mixer_.Position(); }
  int bufferFrames() const { return bufferFrames_; }
  std::int64_t latencyFrames() const { return latencyFrames_; }
  const sdl::StreamAligner& aligner() const { return aligner_; }

 private:
  WebAudioDevice(audio::Mixer& mixer, audio::AudioEngine& engine, int bufferFrames, double frameSeconds);
  void Discard(std::int64_t frames);

  audio::Mixer& mixer_;
  audio::AudioEngine& engine_;
  sdl::StreamAligner aligner_;
  int handle_ = 0;  // the page's context, 0 once closed
  int bufferFrames_;
  double frameSeconds_;
  std::int64_t latencyFrames_ = 0;
  bool streaming_ = false;
  // ClockSeconds: the last reading, and how the sound clock maps onto the frames' clock.
  double clock_ = 0.0;
  double lastMs_ = -1.0;
  double heard_ = -1.0;      // the mixer frame heard at lastMs_, or -1
  bool onSound_ = false;     // the clock follows the sound
  double soundBase_ = 0.0;   // clock = soundBase_ + heard / rate
  std::vector<float> buffer_;
};

}  // namespace zoki::browser
