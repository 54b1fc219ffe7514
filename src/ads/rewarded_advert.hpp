// RewardAdTest: the rewarded advert that opens an unlockable difficulty or start tempo. It keeps
// one advert loaded, shows it when the player agrees, and on the frame after the advert closes
// grants the unlock if the reward was earned, then loads the next advert.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "game/game_manager.hpp"
#include "platform/ad_sdk/ad_service.hpp"
#include "platform/engine/engine.hpp"

namespace zoki {

class RewardAdTest final : public Behaviour<RewardAdTest> {
 public:
  const char* TypeName() const override { return "RewardAdTest"; }
  void Describe(Inspector& ins) override;
  void Start() override;
  /// The per-frame poll: acts on the flags the advert's handlers set.
  void Update() override;

  void RequestReward();
  void ShowReawrd(std::int32_t i);
  void GetUnlockReward(std::int32_t i);

  std::string adUnitId;
  std::shared_ptr<ads::Ad> rewardedAd;
  GameManager* GameManagerScript = nullptr;
  SoundManager* SoundManagerScript = nullptr;
  std::int32_t PushedButtonNumber = 0;

  /// Set from the advert SDK's thread by the earned and closed handlers; read on the frame thread.
  struct Flags {
    std::atomic<bool> isReward{false};
    std::atomic<bool> isClose{false};
  };
  std::shared_ptr<Flags> flags = std::make_shared<Flags>();

  /// The rewarded unit of the build's settings; set by the scene builder.
  std::string configuredUnit;

 private:
  void RegisterHandlers();
  Routine WaitForAdvert();
};

}  // namespace zoki
