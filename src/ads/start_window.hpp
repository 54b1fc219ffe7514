// StartWindow puts a test banner advert along the top of the screen when its scene starts.
#pragma once

#include "platform/ad_sdk/ad_service.hpp"
#include "platform/engine/engine.hpp"

namespace zoki {

/// The advert SDK's published test banner unit.
inline constexpr const char* kTestBannerUnit = "ca-app-pub-3940256099942544/6300978111";

class StartWindow final : public ComponentOf<StartWindow> {
 public:
  const char* TypeName() const override { return "StartWindow"; }
  void Start() override {
    ads::AdService& sdk = *services().ads;
    if (!sdk.enabled()) return;
    ads::Ad& banner = sdk.CreateBanner(kTestBannerUnit, 320, 50, ads::BannerPosition::Top);
    banner.Load(ads::AdRequest{});
  }
};

}  // namespace zoki
