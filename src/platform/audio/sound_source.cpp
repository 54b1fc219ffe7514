/*
 * Clamps the stored volume and forwards each play to the audio system, doing nothing when none is
 * set.
 */
#include "platform/audio/sound_source.hpp"

#include <algorithm>

namespace zoki::audio {

void SoundSource::SetVolume(float volume) {
  volume_ = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;  // NaN gives 0
}

void SoundSource::Play(int cue, double lateBySeconds) {
  if (audio_) audio_->Play(bank_, cue, volume_, lateBySeconds);
}

}  // namespace zoki::audio
