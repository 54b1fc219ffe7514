// InterstitialAdTest: prepares one interstitial advert per scene load, shows it when the game
// over asks (waiting up to about ten seconds for it to be ready) and, when the player closes it,
// removes the loading cover and shows the result.
#pragma once

#include <memory>
#include <string>

#include "game/game_manager.hpp"
#include "platform/ad_sdk/ad_service.hpp"
#include "platform/engine/engine.hpp"

namespace zoki {

class InterstitialAdTest final : public ComponentOf<InterstitialAdTest> {
 public:
  const char* TypeName() const override { return "InterstitialAdTest"; }
  void Describe(Inspector& ins) override;
  void Awake() override { reShowCount = 0; }
  void Start() override;

  void InterstitialShow();
  void RequestInterstitial();
  void HandleAdClosed();
  void AfterInterstitialAd();
  /// True when adverts are on: the game over may take the advert path.
  bool Available() const;

  GameManager* GameManagerScript = nullptr;
  std::string adUnitId;
  std::shared_ptr<ads::Ad> interstitialAd;
  std::int32_t reShowCount = 0;

  /// The interstitial unit of the build's settings; set by the scene builder.
  std::string configuredUnit;
};

}  // namespace zoki
