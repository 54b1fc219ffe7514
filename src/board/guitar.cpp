#include "board/guitar.hpp"

#include "board/board.hpp"
#include "game/game_manager.hpp"
#include "sound/cues.hpp"
#include "sound/sound_manager.hpp"

namespace zoki {

void Guitar::Start() {
  if (GameObject* gm = scene().Find("GameManager")) {
    GameManagerScript = gm->GetComponent<GameManager>();
    SoundManagerScript = gm->GetComponent<SoundManager>();
  }
}

void Guitar::Update() {
  GameManager* gm = GameManagerScript;
  // The bar end that brings the guitar back runs earlier in the same frame (the game manager
  // updates first); the guitar is in play from the next frame on, also for a figure already
  // standing on its cell.
  const bool returnedThisFrame = seenTaken_ && HitFlag == 0;
  seenTaken_ = HitFlag != 0;
  if (returnedThisFrame) return;
  if (!gm || gm->ZokiPosition != board::kGuitarCell || HitFlag != 0) return;
  // Every walker goes, also those still waiting unseen at the spawn point.
  for (GameObject* walker : scene().FindGameObjectsWithTag("Enemy")) {
    scene().Destroy(*walker);
    gm->VanishCount += 1;
  }
  gm->EnemyActive.assign(10, 0);
  gm->EnemyPositionActive.assign(5, 0);
  gm->GuitarGetBPM = static_cast<std::int32_t>(gm->BPM) + 20;
  if (SoundManagerScript) SoundManagerScript->SEPlay(cue::Pickup);
  if (MyImage) MyImage->color = Color32(255, 255, 255, 0);
  HitFlag = 1;
  if (BurstImage) StartRoutine(Burst());
}

Routine Guitar::Burst() {
  constexpr float kSeconds = 0.45f;
  GameObject& o = BurstImage->gameObject();
  for (float t = 0.0f; t < kSeconds; t += engine().time.deltaTime) {
    const float k = t / kSeconds;
    const float scale = 0.5f + 1.3f * k;
    o.SetLocalScale({scale, scale, 1.0f});
    BurstImage->color = Color{1.0f, 1.0f, 1.0f, 1.0f - k * k};
    co_await NextFrame{};
  }
  BurstImage->color = Color32(255, 255, 255, 0);
}

}  // namespace zoki
