#include "sound/sound_manager.hpp"

#include "game/game_manager.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/log.hpp"

namespace zoki {

void SoundManager::Describe(Inspector& ins) {
  ins.Ref("GameManagerScript", GameManagerScript);
}

void SoundManager::Awake() { SE.SetAudio(services().audio); }

void SoundManager::Start() { StartRoutine(LoadBank()); }

Routine SoundManager::LoadBank() {
  audio::AudioSystem* audio = services().audio;
  if (!audio) co_return;
  audio->AddBank(kBankName, kBankFile);
  while (audio->IsLoading()) co_await NextFrame{};
  bank = audio->GetBank(kBankName);
  // A bank that failed to load was logged by the loader; SEPlay goes on through SE regardless.
  if (!bank) co_return;
  SE.SetBank(kBankName);
}

void SoundManager::SEPlay(std::int32_t i) { SEPlayOnStep(i, 0.0); }

void SoundManager::SEPlayOnStep(std::int32_t i, double lateBy) {
  SE.SetVolume(GameManagerScript ? GameManagerScript->AudioVolume : 0.0f);
  SE.Play(i, lateBy);
}

}  // namespace zoki
