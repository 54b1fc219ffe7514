#include "platform/browser/web_audio_device.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "platform/log.hpp"

extern "C" {
// library_zoki.js
int zoki_audio_open(void* device, int rate, int bufferFrames);
void zoki_audio_close(int handle);
/// The context time heard at page time `ms`, or a negative number when the context does not run.
double zoki_audio_heard_time(int handle, double ms);

EMSCRIPTEN_KEEPALIVE const float* zoki_audio_render(void* device, int frames, double playbackTime,
                                                    double outputLatency) {
  return static_cast<zoki::browser::WebAudioDevice*>(device)->Render(frames, playbackTime, outputLatency);
}
}

namespace zoki::browser {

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
  self->buffer_.resize(static_cast<std::size_t>(frames) * audio::Mixer::kChannels);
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

const float* WebAudioDevice::Render(int frames, double playbackTime, double outputLatency) {
  const auto need = static_cast<std::size_t>(frames) * audio::Mixer::kChannels;
  if (buffer_.size() < need) buffer_.resize(need);
  if (renders_ == 0) {
    // The stream runs from now on: the latency covers the script buffers, what the context
    // holds after them, and step cues placed up to two frames before the clock.
    const double rate = mixer_.OutputRate();
    latencyFrames_ = static_cast<std::int64_t>(bufferFrames_) * kLatencyBuffers +
                     static_cast<std::int64_t>(std::ceil(std::max(0.0, outputLatency) * rate)) +
                     2 * static_cast<std::int64_t>(std::ceil(frameSeconds_ * rate));
    engine_.SetLatencyFrames(latencyFrames_);
    LogInfo("sound: Web Audio at " + std::to_string(mixer_.OutputRate()) + " Hz, " + std::to_string(bufferFrames_) +
            " frames a buffer, " + std::to_string(latencyFrames_ * 1000 / mixer_.OutputRate()) + " ms from a cue's frame to its sound");
    firstPosition_ = mixer_.Position();
    firstContextFrame_ = std::round(playbackTime * rate);
  }
  mixer_.Render(buffer_.data(), frames);
  ++renders_;
  return buffer_.data();
}

bool WebAudioDevice::StreamFrameAt(double ms, double& frame) const {
  if (renders_ == 0 || handle_ == 0) return false;
  const double heard = zoki_audio_heard_time(handle_, ms);
  if (heard < 0.0) return false;
  frame = static_cast<double>(firstPosition_) + heard * mixer_.OutputRate() - firstContextFrame_;
  return true;
}

bool WebAudioDevice::HeardAtMs(std::int64_t frame, double& ms) const {
  if (renders_ == 0 || handle_ == 0 || !aligner_.started()) return false;
  // Two readings of the page clock against the context clock give the mapping.
  const double now = emscripten_get_now();
  const double heardNow = zoki_audio_heard_time(handle_, now);
  if (heardNow < 0.0) return false;
  const double heardThen =
      (firstContextFrame_ + static_cast<double>(frame - firstPosition_)) / mixer_.OutputRate();
  ms = now + (heardThen - heardNow) * 1000.0;
  return true;
}

void WebAudioDevice::RenderUntil(double clockSeconds) {
  if (handle_ == 0) return;
  if (renders_ == 0) {
    // No stream yet (no gesture): keep the mixer moving with the clock, like the null device.
    std::int64_t left = audio::FramesUntil(mixer_, clockSeconds);
    while (left > 0) {
      const int n = static_cast<int>(std::min<std::int64_t>(left, bufferFrames_));
      mixer_.Render(buffer_.data(), n);
      left -= n;
    }
    return;
  }
  double frame = 0.0;
  if (!StreamFrameAt(frameStampMs_ != 0.0 ? frameStampMs_ : emscripten_get_now(), frame)) return;
  const std::int64_t before = aligner_.origin();
  const bool first = !aligner_.started();
  const std::int64_t origin = aligner_.Update(clockSeconds, frame);
  if (first || origin != before) engine_.SetOriginFrames(origin);
}

}  // namespace zoki::browser
