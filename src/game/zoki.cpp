#include "game/zoki.hpp"

#include "game/game_manager.hpp"
#include "platform/tween/tween.hpp"
#include "sound/cues.hpp"
#include "sound/sound_manager.hpp"

namespace zoki {

void Zoki::OnTriggerEnter2D(Collider2D& other) {
  // Only enemies count, and only the first of them: a figure ends at most one run.
  if (!other.gameObject().CompareTag("Enemy") || HitFlag != 0) return;
  HitFlag = 1;
  GameManagerScript->NowBeatFlag = 0;  // stops the bar loop, the walkers and the moves
  SoundManagerScript->SEPlay(cue::Hit);
  GameObject& self = gameObject();
  scene().StartRoutine(self, tween::MoveXBy(self, -1.2f, 0.2f));
  scene().StartRoutine(self, tween::RotateTo(self, {0.0f, 0.0f, 60.0f}, 0.2f));
  GameManagerScript->GameoverProcess();
}

}  // namespace zoki
