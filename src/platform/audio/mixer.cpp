#include "platform/audio/mixer.hpp"

#include <algorithm>
#include <utility>

#include "platform/audio/resample.hpp"

namespace zoki::audio {

Mixer::Mixer(int outputRate) : rate_(std::clamp(outputRate, kMinSampleRate, kMaxSampleRate)) {}

Mixer::PlayResult Mixer::Play(std::shared_ptr<const Bank> bank, int cueNumber, std::int64_t startFrame, float volume) {
  ReleaseFinished();
  const Cue* cue = bank ? bank->Find(cueNumber) : nullptr;
  if (cue == nullptr) return PlayResult::NoSuchCue;
  Command command;
  command.bank = std::move(bank);
  command.cue = cue;
  command.start = startFrame;
  command.volume = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;  // NaN lands on 0 too
  return commands_.TryPush(std::move(command)) ? PlayResult::Queued : PlayResult::QueueFull;
}

void Mixer::ReleaseFinished() {
  std::shared_ptr<const Bank> finished;
  while (retired_.TryPop(finished)) finished.reset();
}

void Mixer::Retire(Voice& voice) {
  // Normally the reference goes back to the producer. The queue only fills when the producer
  // never collects; then dropping it here is the lesser evil (a bank still held by the game is
  // not freed by it).
  if (!retired_.TryPush(std::move(voice.bank))) voice.bank.reset();
  voice.cue = nullptr;
}

void Mixer::StartVoice(Command& command, std::int64_t position) {
  Voice* slot = nullptr;
  for (Voice& v : voices_) {
    if (!v.bank) {
      slot = &v;
      break;
    }
  }
  if (slot == nullptr) {
    slot = &voices_[0];
    for (Voice& v : voices_) {
      if (v.start < slot->start) slot = &v;
    }
    Retire(*slot);
  }
  slot->bank = std::move(command.bank);
  slot->cue = command.cue;
  slot->start = std::max(command.start, position);
  slot->gain = command.volume / 32768.0f;
  slot->step = ResampleStep(command.cue->sampleRate, rate_);
}

bool Mixer::MixVoice(const Voice& voice, float* out, int frames, std::int64_t position) {
  const Cue& cue = *voice.cue;
  const std::int64_t sourceFrames = static_cast<std::int64_t>(cue.Frames());
  const std::int64_t lead = voice.start - position;
  if (lead >= frames) return true;  // starts in a later buffer
  if (sourceFrames == 0) return false;
  int k = lead > 0 ? static_cast<int>(lead) : 0;
  // Output frames since the voice began; the source position is computed from it afresh for
  // every frame, so buffer boundaries never add drift.
  std::int64_t elapsed = position + k - voice.start;
  const std::int16_t* s = cue.samples.data();
  const float g = voice.gain;
  const bool stereo = cue.channels == 2;

  if (voice.step == kUnitStep) {
    const std::int64_t left = sourceFrames - elapsed;
    if (left <= 0) return false;
    const int n = static_cast<int>(std::min<std::int64_t>(frames - k, left));
    float* o = out + 2 * k;
    if (stereo) {
      const std::int16_t* p = s + 2 * elapsed;
      for (int i = 0; i < 2 * n; ++i) o[i] += static_cast<float>(p[i]) * g;
    } else {
      const std::int16_t* p = s + elapsed;
      for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(p[i]) * g;
        o[2 * i] += x;
        o[2 * i + 1] += x;
      }
    }
    return left > n;
  }

  // Linear interpolation (resample.hpp): the source position of every output frame is exactly
  // elapsed * step, whatever the buffer boundaries.
  const std::uint64_t step = voice.step;
  std::uint64_t at = static_cast<std::uint64_t>(elapsed) * step;
  const auto last = static_cast<std::uint64_t>(sourceFrames - 1);
  // Frames whose source frame has a successor: counted first, so the loop tests nothing else.
  // Cues hold fewer than 2^32 frames, so `limit` fits.
  const std::uint64_t limit = last << 32;
  if (at < limit) {
    const int n = static_cast<int>(std::min<std::uint64_t>((limit - at + step - 1) / step, static_cast<std::uint64_t>(frames - k)));
    float* o = out + 2 * k;
    if (stereo) {
      for (int i = 0; i < n; ++i, at += step) {
        const std::int16_t* p = s + 2 * (at >> 32);
        o[2 * i] += static_cast<float>(Interpolate(p[0], p[2], at)) * g;
        o[2 * i + 1] += static_cast<float>(Interpolate(p[1], p[3], at)) * g;
      }
    } else {
      for (int i = 0; i < n; ++i, at += step) {
        const std::int16_t* p = s + (at >> 32);
        const float x = static_cast<float>(Interpolate(p[0], p[1], at)) * g;
        o[2 * i] += x;
        o[2 * i + 1] += x;
      }
    }
    k += n;
  }
  // The last source frame fades towards silence over one source frame.
  for (; k < frames && (at >> 32) == last; ++k, at += step) {
    const std::int16_t* p = s + static_cast<std::uint64_t>(cue.channels) * last;
    out[2 * k] += static_cast<float>(Interpolate(p[0], 0, at)) * g;
    out[2 * k + 1] += static_cast<float>(Interpolate(p[stereo ? 1 : 0], 0, at)) * g;
  }
  return (at >> 32) <= last;
}

void Mixer::Render(float* interleaved, int frames) {
  if (interleaved == nullptr || frames <= 0) return;
  const std::int64_t position = position_.load(std::memory_order_relaxed);

  Command command;
  while (commands_.TryPop(command)) StartVoice(command, position);

  float* const end = interleaved + 2 * static_cast<std::ptrdiff_t>(frames);
  std::fill(interleaved, end, 0.0f);
  int active = 0;
  for (Voice& voice : voices_) {
    if (!voice.bank) continue;
    if (MixVoice(voice, interleaved, frames, position)) {
      ++active;
    } else {
      Retire(voice);
    }
  }
  for (float* p = interleaved; p != end; ++p) *p = std::clamp(*p, -1.0f, 1.0f);

  activeVoices_.store(active, std::memory_order_relaxed);
  position_.store(position + frames, std::memory_order_release);
}

}  // namespace zoki::audio
