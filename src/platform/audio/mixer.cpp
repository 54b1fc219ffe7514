#include "platform/audio/mixer.hpp"

#include <algorithm>
#include <utility>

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
  slot->step = static_cast<double>(command.cue->sampleRate) / static_cast<double>(rate_);
}

bool Mixer::MixVoice(const Voice& voice, float* out, int frames, std::int64_t position) {
  const Cue& cue = *voice.cue;
  const std::int64_t sourceFrames = static_cast<std::int64_t>(cue.Frames());
  const std::int64_t lead = voice.start - position;
  if (lead >= frames) return true;  // starts in a later buffer
  int k = lead > 0 ? static_cast<int>(lead) : 0;
  // Output frames since the voice began; the source position is computed from it afresh for
  // every frame, so buffer boundaries never add drift.
  std::int64_t elapsed = position + k - voice.start;
  const std::int16_t* s = cue.samples.data();
  const float g = voice.gain;
  const bool stereo = cue.channels == 2;

  if (voice.step == 1.0) {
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

  // Linear interpolation between neighbouring source frames; past the last one it fades to 0.
  for (; k < frames; ++k, ++elapsed) {
    const double at = static_cast<double>(elapsed) * voice.step;
    const auto index = static_cast<std::int64_t>(at);
    if (index >= sourceFrames) return false;
    const float frac = static_cast<float>(at - static_cast<double>(index));
    const bool hasNext = index + 1 < sourceFrames;
    if (stereo) {
      const std::int16_t* p = s + 2 * index;
      const float l0 = p[0];
      const float r0 = p[1];
      const float l1 = hasNext ? p[2] : 0.0f;
      const float r1 = hasNext ? p[3] : 0.0f;
      out[2 * k] += (l0 + (l1 - l0) * frac) * g;
      out[2 * k + 1] += (r0 + (r1 - r0) * frac) * g;
    } else {
      const float a = s[index];
      const float b = hasNext ? s[index + 1] : 0.0f;
      const float x = (a + (b - a) * frac) * g;
      out[2 * k] += x;
      out[2 * k + 1] += x;
    }
  }
  return static_cast<std::int64_t>(static_cast<double>(elapsed) * voice.step) < sourceFrames;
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
