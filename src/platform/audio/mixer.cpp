#include "platform/audio/mixer.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/audio/resample.hpp"

namespace zoki::audio {

Mixer::Mixer(int outputRate)
    : rate_(std::clamp(outputRate, kMinSampleRate, kMaxSampleRate)),
      releaseFactor_(static_cast<float>(std::exp(-1.0 / (kReleaseSeconds * rate_)))) {}

Mixer::PlayResult Mixer::Play(std::shared_ptr<const Bank> bank, int cueNumber, std::int64_t startFrame, float volume) {
  const Cue* cue = bank ? bank->Find(cueNumber) : nullptr;
  return Queue(std::move(bank), cue, startFrame, volume, cue ? cue->pan : 0.0f);
}

Mixer::PlayResult Mixer::Play(std::shared_ptr<const Bank> bank, int cueNumber, std::int64_t startFrame, float volume,
                              float pan) {
  const Cue* cue = bank ? bank->Find(cueNumber) : nullptr;
  return Queue(std::move(bank), cue, startFrame, volume, pan);
}

Mixer::PlayResult Mixer::Queue(std::shared_ptr<const Bank> bank, const Cue* cue, std::int64_t startFrame, float volume,
                               float pan) {
  ReleaseFinished();
  if (cue == nullptr) return PlayResult::NoSuchCue;
  Command command;
  command.bank = std::move(bank);
  command.cue = cue;
  command.start = startFrame;
  command.volume = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;  // NaN lands on 0 too
  command.pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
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
  // Balance: the side the cue leans to stays at full level, the other is lowered.
  const float gain = command.volume / 32768.0f;
  slot->gainLeft = gain * std::min(1.0f, 1.0f - command.pan);
  slot->gainRight = gain * std::min(1.0f, 1.0f + command.pan);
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
  const float gl = voice.gainLeft;
  const float gr = voice.gainRight;
  const bool stereo = cue.channels == 2;

  if (voice.step == kUnitStep) {
    const std::int64_t left = sourceFrames - elapsed;
    if (left <= 0) return false;
    const int n = static_cast<int>(std::min<std::int64_t>(frames - k, left));
    float* o = out + 2 * k;
    if (stereo) {
      const std::int16_t* p = s + 2 * elapsed;
      for (int i = 0; i < n; ++i) {
        o[2 * i] += static_cast<float>(p[2 * i]) * gl;
        o[2 * i + 1] += static_cast<float>(p[2 * i + 1]) * gr;
      }
    } else {
      const std::int16_t* p = s + elapsed;
      for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(p[i]);
        o[2 * i] += x * gl;
        o[2 * i + 1] += x * gr;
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
        o[2 * i] += static_cast<float>(Interpolate(p[0], p[2], at)) * gl;
        o[2 * i + 1] += static_cast<float>(Interpolate(p[1], p[3], at)) * gr;
      }
    } else {
      for (int i = 0; i < n; ++i, at += step) {
        const std::int16_t* p = s + (at >> 32);
        const float x = static_cast<float>(Interpolate(p[0], p[1], at));
        o[2 * i] += x * gl;
        o[2 * i + 1] += x * gr;
      }
    }
    k += n;
  }
  // The last source frame fades towards silence over one source frame.
  for (; k < frames && (at >> 32) == last; ++k, at += step) {
    const std::int16_t* p = s + static_cast<std::uint64_t>(cue.channels) * last;
    out[2 * k] += static_cast<float>(Interpolate(p[0], 0, at)) * gl;
    out[2 * k + 1] += static_cast<float>(Interpolate(p[stereo ? 1 : 0], 0, at)) * gr;
  }
  return (at >> 32) <= last;
}

int Mixer::Limit(float* interleaved, int frames) {
  // The gain is 1 - reduction. With no reduction under way and the sum below the ceiling, the
  // samples pass as they are; a frame that would pass the ceiling sets the gain that puts it
  // exactly there; afterwards the reduction shrinks by a constant factor every frame (an
  // exponential release), and once it is too small to matter it is dropped, so quiet passages
  // are bit-exact again.
  constexpr float kNegligible = 1.0f / 65536.0f;
  constexpr float kAudible = 0.0114f;  // 0.1 dB
  int limited = 0;
  float reduction = reduction_;
  for (int i = 0; i < frames; ++i) {
    float& left = interleaved[2 * i];
    float& right = interleaved[2 * i + 1];
    const float peak = std::max(std::abs(left), std::abs(right));
    if (reduction == 0.0f && peak <= kCeiling) continue;
    reduction *= releaseFactor_;
    if (reduction < kNegligible) reduction = 0.0f;
    float gain = 1.0f - reduction;
    if (peak * gain > kCeiling) {
      gain = kCeiling / peak;
      reduction = 1.0f - gain;
    }
    left *= gain;
    right *= gain;
    if (reduction > kAudible) ++limited;
  }
  reduction_ = reduction;
  return limited;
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
  const int limited = Limit(interleaved, frames);

  activeVoices_.store(active, std::memory_order_relaxed);
  if (limited > 0) limitedFrames_.fetch_add(limited, std::memory_order_relaxed);
  position_.store(position + frames, std::memory_order_release);
}

}  // namespace zoki::audio
