// The real-time output of the page: a Web Audio context playing the same audio::Mixer the
// desktop's SDL callback pulls.
//
// Two ways to feed it, chosen by what the page may use:
// - an audio worklet (https, or the page on this machine): the worklet plays the mixer's chunks
//   back to back and asks for more whenever what it holds falls below two thirds of the queue;
//   the page answers between frames, on its main thread, with the next chunk. The queue starts
//   at `bufferFrames` and grows whenever the stream runs dry again (a browser that renders its
//   sound in bursts longer than the queue, or answers late; the first time may be a lone hitch
//   of the page's start), so it settles on what this browser needs.
//   So the stream does not wait for the next animation frame (which may come 33 or 50 ms later
//   in a browser that draws at 30 frames a second, or after a hitch). The worklet reports which
//   mixer frame it plays at which context frame, so a chunk that comes late delays the sound but
//   loses none of it, and the mapping stays exact;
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
// stall.
//
// Latency: a play at clock time T is heard at T + latency. The latency covers the most the stream
// has held ahead of the sound heard over the last frames (the queue or the script buffers, and
// the context's own output latency) and two of the longest recent frames (a step cue is placed up
// to two frames before the clock; the two longest are left out, so a lone hitch does not set it),
// with a little room. It follows that need during the stream's first seconds, while the page
// settles (no run has begun yet); after that it stays, as each change moves the cues after it,
// and grows only when the browser comes to need much more (kRegrowMs; logged).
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
#include "platform/audio/stream_aligner.hpp"

namespace zoki::browser {

class WebAudioDevice final : public audio::AudioDevice {
 public:
  /// The script node's buffer, and the worklet's queue.
  static constexpr int kDefaultBufferFrames = 1024;
  /// Frames of room kept beyond what the stream holds ahead and the frames' reach.
  static constexpr int kLatencyMargin = 256;
  /// The worklet's queue never grows beyond this (a third of a second).
  static constexpr int kMaxQueueFrames = 16384;
  /// The stream's first moments (the page still starting up) do not grow the queue.
  static constexpr double kSettleMs = 4000.0;
  /// After the first seconds the latency grows only for a need this much (ms) beyond it.
  static constexpr double kRegrowMs = 20.0;
  /// What the queue grows by each time the stream ran dry: four of Web Audio's render quanta.
  static constexpr int kQueueStep = 512;
  /// Frames longer than this are stalls (a hidden tab): cues after one may come late.
  static constexpr double kLongestFrame = 0.1;

  /// Makes the context (suspended until a gesture). `bufferFrames` is the script node's buffer
  /// (a power of two from 256 to 16384) and the worklet's queue. Null when the page has no Web
  /// Audio; the caller plays on silently.
  static std::unique_ptr<WebAudioDevice> Open(audio::Mixer& mixer, audio::AudioEngine& engine, int bufferFrames);
  ~WebAudioDevice() override;
  WebAudioDevice(const WebAudioDevice&) = delete;
  WebAudioDevice& operator=(const WebAudioDevice&) = delete;

  void RenderUntil(double clockSeconds) override;
  void Close() override;

  /// The clock the frames run on, in seconds, read at page time `ms` (performance.now()): the
  /// page's clock until the stream runs, then the sound's, carried on from where the page's was.
  /// Never goes back. Call once a frame, before the frame; that frame's RenderUntil uses the same
  /// reading.
  double ClockSeconds(double ms);

  /// The script node's callback: mixes the next `frames` frames of the stream. Returns the
  /// interleaved stereo samples.
  const float* Render(int frames);
  /// The worklet's request, `starved` frames played as silence so far: tops its queue up
  /// (growing the queue when the stream ran dry since the last request, in the first seconds).
  void Feed(std::int64_t starved);

  /// The page's clock (ms) at which output frame `frame` is heard; false before the stream runs.
  bool HeardAtMs(std::int64_t frame, double& ms) const;

  bool running() const { return streaming_; }
  /// True once the stream's first seconds are over: the latency and the queue stay as they are.
  bool settled() const { return settled_; }
  /// The mixer frame the next Render begins at.
  std::int64_t position() const { return mixer_.Position(); }
  int bufferFrames() const { return bufferFrames_; }
  int queueFrames() const { return queueFrames_; }
  std::int64_t latencyFrames() const { return latencyFrames_; }
  /// How often the latency grew after the stream started.
  int latencyChanges() const { return latencyChanges_; }
  const audio::StreamAligner& aligner() const { return aligner_; }

 private:
  WebAudioDevice(audio::Mixer& mixer, audio::AudioEngine& engine, int bufferFrames);
  void Discard(std::int64_t frames);
  void Push(std::int64_t frames);
  void TopUp();
  /// The longest of the recent frames but two, in seconds.
  double LongestRecentFrame() const;

  audio::Mixer& mixer_;
  audio::AudioEngine& engine_;
  audio::StreamAligner aligner_;
  int handle_ = 0;  // the page's context, 0 once closed
  int bufferFrames_;
  int queueFrames_;            // what the worklet is topped up to
  int loggedQueue_ = 0;
  std::int64_t starved_ = 0;   // frames of silence the worklet had reported
  int dryRuns_ = 0;            // how often the stream ran dry in its first seconds
  double streamStartMs_ = -1.0;
  double streamedMs_ = 0.0;    // page time since the stream started
  std::int64_t latencyFrames_ = 0;
  int latencyChanges_ = 0;
  std::int64_t aheadMost_ = 0;  // the most the stream has held ahead of the sound heard
  bool streaming_ = false;
  bool settled_ = false;
  // ClockSeconds: the last reading, and how the sound clock maps onto the frames' clock.
  double clock_ = 0.0;
  double lastMs_ = -1.0;
  double heard_ = -1.0;      // the mixer frame heard at lastMs_, or -1
  bool onSound_ = false;     // the clock follows the sound
  double soundBase_ = 0.0;   // clock = soundBase_ + heard / rate
  // The lengths of the last frames (seconds), a ring.
  static constexpr int kFrameWindow = 64;
  double frames_[kFrameWindow] = {};
  std::int64_t ahead_[kFrameWindow] = {};  // what the stream held ahead at those frames
  int frameAt_ = 0;
  std::vector<float> buffer_;
};

}  // namespace zoki::browser
