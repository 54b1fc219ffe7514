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
void zoki_audio_push(int handle, const float* samples, int frames, double firstFrame);
double zoki_audio_playing_frame(int handle);
double zoki_audio_heard_frame(int handle, double ms);
double zoki_audio_heard_ms(int handle, double frame);

EMSCRIPTEN_KEEPALIVE const float* zoki_audio_render(void* device, int frames) {
  return static_cast<zoki::browser::WebAudioDevice*>(device)->Render(frames);
}
EMSCRIPTEN_KEEPALIVE double zoki_audio_position(void* device) {
  return static_cast<double>(static_cast<zoki::browser::WebAudioDevice*>(device)->position());
}
}

namespace zoki::browser {

namespace {
constexpr int kModePush = 2;
}  // namespace

WebAudioDevice::WebAudioDevice(audio::Mixer& mixer, audio::AudioEngine& engine, int bufferFrames, double frameSeconds)
    : mixer_(mixer),
      engine_(engine),
      aligner_(mixer.OutputRate()),
      bufferFrames_(bufferFrames),
      frameSeconds_(std::clamp(frameSeconds, 0.0, 0.05)) {}

std::unique_ptr<WebAudioDevice> WebAudioDevice::Open(audio::Mixer& mixer, audio::AudioEngine& engine, int bufferFrames,
                                                     double frameSeconds) {
  int frames = 256;
  while (frames < bufferFrames && frames < 16384) frames *= 2;
  std::unique_ptr<WebAudioDevice> self(new WebAudioDevice(mixer, engine, frames, frameSeconds));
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
  if (lastMs_ >= 0.0 && (heard < 0.0 || !onSound_)) clock_ += std::max(0.0, (ms - lastMs_) / 1000.0);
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
  lastMs_ = ms;
  heard_ = heard;
  return clock_;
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
  if (mode == kModePush) {
    // Mix ahead of what the context plays; the first chunk starts the stream.
    const double playing = zoki_audio_playing_frame(handle_);
    const std::int64_t target = playing < 0.0 ? mixer_.Position() + kLeadFrames
                                              : static_cast<std::int64_t>(std::ceil(playing)) + kLeadFrames;
    const std::int64_t chunk = static_cast<std::int64_t>(buffer_.size() / audio::Mixer::kChannels);
    for (std::int64_t left = std::min<std::int64_t>(target - mixer_.Position(), 8 * chunk); left > 0;) {
      const int n = static_cast<int>(std::min(left, chunk));
      const std::int64_t first = mixer_.Position();
      mixer_.Render(buffer_.data(), n);
      zoki_audio_push(handle_, buffer_.data(), n, static_cast<double>(first));
      left -= n;
    }
  }
  if (!streaming_) {
    streaming_ = true;
    LogInfo(std::string("sound: Web Audio at ") + std::to_string(mixer_.OutputRate()) + " Hz through " +
            (mode == kModePush ? "an audio worklet" : "a script node of " + std::to_string(bufferFrames_) + " frames"));
  }
  const double frame = heard_;
  if (frame < 0.0) return;  // the first sound is not out yet
  const std::int64_t before = aligner_.origin();
  const bool first = !aligner_.started();
  const std::int64_t origin = aligner_.Update(clockSeconds, frame);
  if (first || origin != before) engine_.SetOriginFrames(origin);
  // A cue must start after what is mixed already: the latency covers what the stream holds
  // ahead of the sound heard now, and two frames for step cues; it grows when the browser takes
  // more, and never shrinks (each change moves the cues that follow).
  const std::int64_t heardNow = std::llround(clockSeconds * rate) + origin;
  const std::int64_t need = mixer_.Position() - heardNow +
                            2 * static_cast<std::int64_t>(std::ceil(frameSeconds_ * rate)) + kLatencyMargin;
  if (need > latencyFrames_) {
    if (latencyFrames_ == 0 || need > latencyFrames_ + static_cast<std::int64_t>(rate / 100)) {
      LogInfo("sound: " + std::to_string(need * 1000 / mixer_.OutputRate()) + " ms from a cue's frame to its sound");
    }
    latencyFrames_ = need;
    engine_.SetLatencyFrames(latencyFrames_);
  }
}

}  // namespace zoki::browser
