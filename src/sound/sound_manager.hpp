// SoundManager: loads the sound bank when the scene starts and plays cues by number at the
// game's current volume. Every sound of the game, the drum groove included, goes through SEPlay.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/sound_source.hpp"
#include "platform/engine/engine.hpp"

namespace zoki {

namespace audio {
class Bank;
}  // namespace audio

class GameManager;

class SoundManager final : public ComponentOf<SoundManager> {
 public:
  const char* TypeName() const override { return "SoundManager"; }
  void Describe(Inspector& ins) override;
  /// Binds the sound source to the program's audio system.
  void Awake() override;
  /// Starts loading the bank; the routine polls the loader once a frame until it is done.
  void Start() override;

  /// Plays cue i at the present volume and returns at once.
  void SEPlay(std::int32_t i);
  /// The same, for a cue that belongs to a beat step: it starts `lateBy` seconds earlier than
  /// now, on the step's own time, because the frame that noticed the step ran past it.
  void SEPlayOnStep(std::int32_t i, double lateBy);

  GameManager* GameManagerScript = nullptr;
  /// The sound source cues play through, on the program's audio system.
  audio::SoundSource SE;

  /// The bank once loaded, and its cue descriptions; nothing reads them but the driver.
  std::shared_ptr<const audio::Bank> bank;

 private:
  Routine LoadBank();
};

/// The bank's name and file.
inline constexpr const char* kBankName = "CueSheet_0";
inline constexpr const char* kBankFile = "CueSheet_0.acb";

}  // namespace zoki
