// The player figure's component: reports the first contact with an enemy, which ends the run.
#pragma once

#include <cstdint>

#include "game/game_manager.hpp"
#include "platform/engine/engine.hpp"
#include "sound/sound_manager.hpp"

namespace zoki {

class Zoki final : public ComponentOf<Zoki> {
 public:
  const char* TypeName() const override { return "Zoki"; }
  void Describe(Inspector& ins) override {
    ins.Ref("GameManagerScript", GameManagerScript);
    ins.Ref("SoundManagerScript", SoundManagerScript);
    ins.Int("HitFlag", HitFlag);
  }
  void OnTriggerEnter2D(Collider2D& other) override;

  GameManager* GameManagerScript = nullptr;
  SoundManager* SoundManagerScript = nullptr;
  std::int32_t HitFlag = 0;
};

}  // namespace zoki
