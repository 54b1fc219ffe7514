// The guitar on cell 24: reaching it clears the board; the cleared walkers come back at the bar
// end, the guitar itself twenty bars later (the game manager's bar end brings it back).
#pragma once

#include <cstdint>

#include "game/game_manager.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/routine.hpp"
#include "sound/sound_manager.hpp"

namespace zoki {

class Guitar final : public Behaviour<Guitar> {
 public:
  const char* TypeName() const override { return "Guitar"; }
  void Describe(Inspector& ins) override {
    ins.Ref("SoundManagerScript", SoundManagerScript);
    ins.Int("HitFlag", HitFlag);
    ins.Ref("GameManagerScript", GameManagerScript);
    ins.Ref("MyImage", MyImage);
    ins.Ref("BurstImage", BurstImage);
  }
  void Start() override;
  void Update() override;

  SoundManager* SoundManagerScript = nullptr;
  std::int32_t HitFlag = 0;
  GameManager* GameManagerScript = nullptr;
  Image* MyImage = nullptr;
  /// The burst shown over the cell when the pickup clears the board (a picture, transparent
  /// between bursts).
  Image* BurstImage = nullptr;

 private:
  /// Grows the burst and fades it out over a moment; it only draws.
  Routine Burst();
  bool seenTaken_ = false;  // HitFlag as this component saw it last frame
};

}  // namespace zoki
