#include "platform/audio/sound_source.hpp"

#include <algorithm>

namespace zoki::audio {

void SoundSource::SetVolume(float volume) {
  volume_.store(volume > 0.0f ? std::min(volume, 1.0f) : 0.0f, std::memory_order_relaxed);  // NaN gives 0
}

void SoundSource::Play(int cue, double lateBySeconds) {
  engine_.Play(bank_, cue, volume_.load(std::memory_order_relaxed), lateBySeconds);
}

}  // namespace zoki::audio
