#include "sound/sound_manager.hpp"

#include <algorithm>

#include "game/game_manager.hpp"
#include "platform/audio/audio_engine.hpp"
#include "platform/audio/sound_source.hpp"
#include "platform/log.hpp"

namespace zoki {

void SoundManager::Describe(Inspector& ins) {
  ins.Ref("GameManagerScript", GameManagerScript);
}

void SoundManager::Start() { StartRoutine(LoadBank()); }

Routine SoundManager::LoadBank() {
  audio::AudioEngine* audio = engine().audio;
  if (!audio) co_return;  // no sound system (tests): plays are only reported
  audio->AddBank(kBankName, kBankFile);
  while (audio->IsLoading()) co_await NextFrame{};
  bank = audio->GetBank(kBankName);
  // A bank that failed to load was logged by the loader; SEPlay goes on through SE regardless.
  if (!bank) co_return;
  if (SE) SE->SetBank(kBankName);
}

void SoundManager::SEPlay(std::int32_t i) { SEPlayOnStep(i, 0.0); }

void SoundManager::SEPlayOnStep(std::int32_t i, double lateBy) {
  const float volume = GameManagerScript ? GameManagerScript->AudioVolume : 0.0f;
  if (onPlay && *onPlay) (*onPlay)(i, std::clamp(volume, 0.0f, 1.0f));
  if (!SE) return;
  SE->SetVolume(volume);
  SE->Play(i, stepTiming ? lateBy : 0.0);
}

}  // namespace zoki
