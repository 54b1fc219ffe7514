// A sound source: what the game holds to play cues (the sound manager's `SE`). It remembers a
// volume and which bank it plays from, and hands each play to the audio system. Frame thread only.
#pragma once

#include <string>
#include <utility>

#include "platform/audio/audio_system.hpp"

namespace zoki::audio {

class SoundSource {
 public:
  SoundSource() = default;
  explicit SoundSource(AudioSystem& audio) : audio_(&audio) {}

  /// The audio system it plays through; none plays nothing.
  void SetAudio(AudioSystem* audio) { audio_ = audio; }

  /// Plays from the bank of this name; empty (the default) means the first bank loaded.
  void SetBank(std::string name) { bank_ = std::move(name); }
  const std::string& BankName() const { return bank_; }

  /// Volume of the plays that follow, clamped to 0..1.
  void SetVolume(float volume);
  float Volume() const { return volume_; }

  /// Starts `cue` at the engine's clock. Returns at once; nothing else is stopped.
  void Play(int cue) { Play(cue, 0.0); }
  /// Starts `cue` as if it had begun `lateBySeconds` before the clock: a step noticed by a frame
  /// that ran past it still sounds on the step's own time.
  void Play(int cue, double lateBySeconds);

 private:
  AudioSystem* audio_ = nullptr;
  std::string bank_;
  float volume_ = 1.0f;
};

}  // namespace zoki::audio
