#include "board/enemy.hpp"

#include <string>

#include "game/game_manager.hpp"
#include "sound/cues.hpp"
#include "sound/sound_manager.hpp"

namespace zoki {

const std::array<EnemyKind, 10>& EnemyKinds() {
  static const std::array<EnemyKind, 10> kinds{{
      {"Enemy1", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, cue::Bass, 1},
      {"Enemy2", {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0}, cue::Hat, 2},
      {"Enemy3", {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, cue::Refuse, 3},
      {"Enemy4", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0}, cue::ChipStep, 4},
      {"Enemy5", {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0}, cue::WoodStep, 5},
      {"Enemy6", {1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0}, cue::StringStep, 1},
      {"Enemy7", {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, cue::Hat, 2},
      {"Enemy8", {0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}, cue::Refuse, 3},
      {"Enemy9", {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, cue::Accept, 4},
      {"Enemy10", {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0}, cue::BellStep, 5},
  }};
  return kinds;
}

const char* Enemy::TypeName() const { return EnemyKinds()[static_cast<std::size_t>(kind_ - 1)].name; }

void Enemy::Describe(Inspector& ins) {
  ins.Ref("SoundManagerScript", SoundManagerScript);
  ins.Int("EnemyPosition", EnemyPosition);
  ins.Int("EnemyBeatFlag", EnemyBeatFlag);
  ins.Ref("GameManagerScript", GameManagerScript);
  ins.IntArray("Steps", Steps);
  ins.Int("EnemyLife", EnemyLife);
  ins.Ref("MyImage", MyImage);
}

void Enemy::Start() {
  if (GameObject* gm = scene().Find("GameManager")) {
    GameManagerScript = gm->GetComponent<GameManager>();
    SoundManagerScript = gm->GetComponent<SoundManager>();
  }
  Boxes.resize(40);
  for (std::size_t i = 0; i < 40; ++i) Boxes[i] = scene().Find("Box" + std::to_string(i + 1));
  EnemyPosition = 0;
  if (MyImage) MyImage->color = Color32(255, 255, 255, 0);
  EnemyBeatFlag = 0;
  EnemyLife = 8;
  const auto& pattern = EnemyKinds()[static_cast<std::size_t>(kind_ - 1)].steps;
  Steps.assign(pattern.begin(), pattern.end());
}

void Enemy::Update() {
  GameManager* gm = GameManagerScript;
  // A walker the guitar removed earlier in this frame takes no further step: the pickup has
  // already counted it and reset the kind and lane bookkeeping, so a step now (an entry, or
  // being spent and asking for a replacement) would count it a second time.
  if (!gm || gameObject().destroyed()) return;
  const EnemyKind& k = EnemyKinds()[static_cast<std::size_t>(kind_ - 1)];
  for (std::int32_t i = 0; i < 16; ++i) {
    if (gm->NowBeatFlag != i + 2) continue;
    // The clock holds one value over several frames: each sixteenth is taken once.
    if (EnemyBeatFlag == i + 1) continue;

    if (EnemyLife == 0 && EnemyBeatFlag == 15) {
      // Spent: the bar of its last move is over.
      gm->EnemyActive[static_cast<std::size_t>(kind_ - 1)] = 0;
      gm->EnemyPositionActive[static_cast<std::size_t>((EnemyPosition - 1) / 8)] -= 1;
      gm->SummonEnemy();
      scene().Destroy(gameObject());
      continue;
    }

    EnemyBeatFlag = i + 1;
    if (EnemyLife != 0) {
      EnemyPosition += Steps[static_cast<std::size_t>(i)];
      if (Steps[static_cast<std::size_t>(i)] == 1) {
        if (MyImage) MyImage->color = Color32(255, 255, 255, 255);
        if (SoundManagerScript) SoundManagerScript->SEPlayOnStep(k.cue, gm->StepLateness());
        std::int32_t target = EnemyPosition;
        EnemyLife -= 1;
        if (target % 8 == 1) {
          // The first move: enter a lane.
          const std::int32_t lane = gm->Attend();
          target = 8 * lane - 7;
          EnemyPosition = target;
        }
        gm->StartRoutine(gm->TileFlashIE(k.flashColour, target));
      }
    }
    if (EnemyPosition != 0 && EnemyPosition <= static_cast<std::int32_t>(Boxes.size())) {
      if (GameObject* cell = Boxes[static_cast<std::size_t>(EnemyPosition - 1)]) gameObject().SetPosition(cell->position());
    }
  }
}

}  // namespace zoki
