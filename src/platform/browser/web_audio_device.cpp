#include "platform/browser/web_audio_device.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "platform/log.hpp"

extern "C" {
// library_zoki.js
int zoki_audio_open(void* device, int rate, int bufferFrames);
void zoki_audio_close(int handle);
int zoki_audio_mode(int handle);
void zoki_audio_push(int handle, const float* samples, int frames, double firstFrame, int low);
double zoki_audio_held(int handle);
void zoki_audio_moved(int handle, double frame);
double zoki_audio_heard_frame(int handle, double ms);
double zoki_audio_heard_ms(int handle, double frame);

EMSCRIPTEN_KEEPALIVE const float* zoki_audio_render(void* device, int frames) {
  return static_cast<zoki::browser::WebAudioDevice*>(device)->Render(frames);
}
EMSCRIPTEN_KEEPALIVE void zoki_audio_feed(void* device, double starved) {
  static_cast<zoki::browser::WebAudioDevice*>(device)->Feed(static_cast<std::int64_t>(starved));
}
EMSCRIPTEN_KEEPALIVE double zoki_audio_position(void* device) {
  return static_cast<double>(static_cast<zoki::browser::WebAudioDevice*>(device)->position());
}
}

namespace zoki::browser {

namespace {
constexpr int kModePush = 2;
}  // namespace

WebAudioDevice::WebAudioDevice(audio::Mixer& mixer, audio::AudioEngine& engine, int bufferFrames)
    : mixer_(mixer), engine_(engine), aligner_(mixer.OutputRate()), bufferFrames_(bufferFrames), queueFrames_(bufferFrames) {
  aligner_.SnapsOnly();  // the frames' clock is read from the stream (ClockSeconds)
}

std::unique_ptr<WebAudioDevice> WebAudioDevice::Open(audio::Mixer& mixer, audio::AudioEngine& engine, int bufferFrames) {
  int frames = 256;
  while (frames < bufferFrames && frames < 16384) frames *= 2;
  std::unique_ptr<WebAudioDevice> self(new WebAudioDevice(mixer, engine, frames));
  self->buffer_.resize(static_cast<std::size_t>(std::max(frames, 4096)) * audio::Mixer::kChannels);
  self->handle_ = zoki_audio_open(self.get(), mixer.OutputRate(), frames);
  if (self->handle_ == 0) return nullptr;
  return self;
}

WebAudioDevice::~WebAudioDevice() { Close(); }

void WebAudioDevice::Close() {
  if (handle_ == 0) return;
  zoki_audio_close(handle_);
  handle_ = 0;
}

const float* WebAudioDevice::Render(int frames) {
  const auto need = static_cast<std::size_t>(frames) * audio::Mixer::kChannels;
  if (buffer_.size() < need) buffer_.resize(need);
  mixer_.Render(buffer_.data(), frames);
  return buffer_.data();
}

void WebAudioDevice::Push(std::int64_t frames) {
  const std::int64_t chunk = static_cast<std::int64_t>(buffer_.size() / audio::Mixer::kChannels);
  while (frames > 0) {
    const int n = static_cast<int>(std::min(frames, chunk));
    const std::int64_t first = mixer_.Position();
    mixer_.Render(buffer_.data(), n);
    zoki_audio_push(handle_, buffer_.data(), n, static_cast<double>(first), queueFrames_ * 2 / 3);
    frames -= n;
  }
}

void WebAudioDevice::Feed(std::int64_t starved) {
  if (handle_ == 0 || !streaming_) return;
  if (starved > starved_ && streamedMs_ < kSettleMs && ++dryRuns_ > 1) {
    // The stream ran dry again before the page could answer: this browser plays its sound in
    // larger bursts than the queue holds, or answers late. A longer queue from now on. (The
    // first time may be a lone hitch of the page's start, which a longer queue would pay for in
    // latency for good.)
    queueFrames_ = std::min(kMaxQueueFrames, queueFrames_ + kQueueStep);
  }
  starved_ = starved;
  TopUp();
}

void WebAudioDevice::TopUp() {
  // Counted as if the worklet had played nothing since it last said what it held: the queue
  // never holds more than its size, even when the worklet's words come late.
  const auto held = static_cast<std::int64_t>(zoki_audio_held(handle_));
  Push(std::max<std::int64_t>(0, queueFrames_ - held));
}

void WebAudioDevice::Discard(std::int64_t frames) {
  const int chunk = static_cast<int>(buffer_.size() / audio::Mixer::kChannels);
  while (frames > 0) {
    const int n = static_cast<int>(std::min<std::int64_t>(frames, chunk));
    mixer_.Render(buffer_.data(), n);
    frames -= n;
  }
}

double WebAudioDevice::ClockSeconds(double ms) {
  const double heard = handle_ != 0 && streaming_ ? zoki_audio_heard_frame(handle_, ms) : -1.0;
  const double rate = mixer_.OutputRate();
  if (lastMs_ >= 0.0) {
    const double gap = std::max(0.0, (ms - lastMs_) / 1000.0);
    if (heard < 0.0 || !onSound_) clock_ += gap;
    frames_[frameAt_] = std::min(gap, kLongestFrame);
    frameAt_ = (frameAt_ + 1) % kFrameWindow;
  }
  if (heard < 0.0) {
    onSound_ = false;
  } else {
    if (!onSound_) {
      // The sound clock takes over from here; a stalled stream that comes back is taken up anew.
      onSound_ = true;
      soundBase_ = clock_ - heard / rate;
    }
    clock_ = std::max(clock_, soundBase_ + heard / rate);
  }
  if (streaming_) streamedMs_ = streamStartMs_ < 0.0 ? 0.0 : ms - streamStartMs_;
  if (streaming_ && streamStartMs_ < 0.0) streamStartMs_ = ms;
  lastMs_ = ms;
  heard_ = heard;
  return clock_;
}

double WebAudioDevice::LongestRecentFrame() const {
  // The third longest: a lone hitch (a gesture's work, a collection) does not set the latency
  // for good; a cue in such a frame may come late.
  double longest[3] = {1.0 / 60.0, 1.0 / 60.0, 1.0 / 60.0};
  for (const double f : frames_) {
    if (f > longest[0]) {
      longest[2] = longest[1];
      longest[1] = longest[0];
      longest[0] = f;
    } else if (f > longest[1]) {
      longest[2] = longest[1];
      longest[1] = f;
    } else if (f > longest[2]) {
      longest[2] = f;
    }
  }
  return longest[2];
}

bool WebAudioDevice::HeardAtMs(std::int64_t frame, double& ms) const {
  if (handle_ == 0 || !aligner_.started()) return false;
  ms = zoki_audio_heard_ms(handle_, static_cast<double>(frame));
  return ms >= 0.0;
}

void WebAudioDevice::RenderUntil(double clockSeconds) {
  if (handle_ == 0) return;
  const int mode = zoki_audio_mode(handle_);
  const double rate = mixer_.OutputRate();
  if (mode == 0 && !streaming_) {
    // No stream yet (no gesture): keep the mixer moving with the clock, like the null device.
    Discard(audio::FramesUntil(mixer_, clockSeconds));
    return;
  }
  if (!streaming_) {
    streaming_ = true;
    // The first chunks start the worklet; it asks for the rest itself. They hold twice the
    // queue: the stream starts in the gesture's frame, when the page has the most to do, and the
    // extra drains away within a queue's length, as nothing is topped up above the queue.
    if (mode == kModePush) Push(2 * static_cast<std::int64_t>(queueFrames_));
    LogInfo(std::string("sound: Web Audio at ") + std::to_string(mixer_.OutputRate()) + " Hz through " +
            (mode == kModePush ? "an audio worklet with a queue of " : "a script node of ") +
            std::to_string(bufferFrames_) + " frames");
  }
  if (queueFrames_ != loggedQueue_ && mode == kModePush) {
    if (loggedQueue_ != 0) LogInfo("sound: the worklet's queue grows to " + std::to_string(queueFrames_) + " frames");
    loggedQueue_ = queueFrames_;
  }
  if (mode == kModePush) {
    // Topped up at every frame too: the worklet's requests reach the page only between frames,
    // and some browsers deliver them late.
    TopUp();
  }
  const double frame = heard_;
  if (frame < 0.0) return;  // the first sound is not out yet
  const std::int64_t before = aligner_.origin();
  const bool first = !aligner_.started();
  const std::int64_t origin = aligner_.Update(clockSeconds, frame);
  if (first || origin != before) engine_.SetOriginFrames(origin);
  // A cue must start after what is mixed already, also when it reaches back two frames.
  const std::int64_t heardNow = std::llround(clockSeconds * rate) + origin;
  ahead_[frameAt_] = mixer_.Position() - heardNow;
  std::int64_t aheadMost = 0;
  for (const std::int64_t a : ahead_) aheadMost = std::max(aheadMost, a);
  aheadMost_ = aheadMost;
  const std::int64_t need =
      aheadMost_ + static_cast<std::int64_t>(std::ceil(2.0 * LongestRecentFrame() * rate)) + kLatencyMargin;
  // While the page settles (the first seconds of sound, before any run has begun) the latency
  // follows what is needed either way. Then it stays, as each change moves the cues after it,
  // unless the browser comes to need much more (another output device): cues placed a little
  // short of what is mixed start a little late, which is better than moving every one.
  const bool settling = streamedMs_ < kSettleMs;
  const std::int64_t regrow = static_cast<std::int64_t>(kRegrowMs * rate / 1000.0);
  if ((settling && need != latencyFrames_) || (!settling && need > latencyFrames_ + regrow)) {
    if (!settling) {
      ++latencyChanges_;
      zoki_audio_moved(handle_, static_cast<double>(heardNow + latencyFrames_));
      LogInfo("sound: " + std::to_string((need + regrow) * 1000 / mixer_.OutputRate()) +
              " ms from a cue's frame to its sound (" + std::to_string(aheadMost_ * 1000 / mixer_.OutputRate()) +
              " ms mixed ahead of the sound heard, frames of up to " +
              std::to_string(std::lround(LongestRecentFrame() * 1000.0)) + " ms)");
    }
    latencyFrames_ = settling ? need : need + regrow;
    engine_.SetLatencyFrames(latencyFrames_);
  }
  if (!settling && !settled_) {
    settled_ = true;
    LogInfo("sound: " + std::to_string(latencyFrames_ * 1000 / mixer_.OutputRate()) +
            " ms from a cue's frame to its sound (" + std::to_string(aheadMost_ * 1000 / mixer_.OutputRate()) +
            " ms mixed ahead of the sound heard, frames of up to " +
            std::to_string(std::lround(LongestRecentFrame() * 1000.0)) + " ms; a queue of " +
            std::to_string(queueFrames_) + " frames)");
  }
}

}  // namespace zoki::browser
