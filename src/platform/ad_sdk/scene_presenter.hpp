// Shows the test provider's adverts in the game window as scene objects on top of everything:
// the interstitial full screen with a close button, the rewarded advert with its countdown and a
// close button, the banner along the top edge. Drawn by the same renderer as the game (so shots
// and the window show them) and pressed through the same UI.
#pragma once

#include <string>

#include "platform/ad_sdk/ad_sdk.hpp"
#include "platform/engine/engine.hpp"

namespace zoki::ads {

class ScenePresenter final : public AdPresenter {
 public:
  ScenePresenter(Engine& engine, AdSdk& sdk) : engine_(engine), sdk_(sdk) {}
  void Present(const Presentation& p) override;
  void Countdown(double secondsLeft, bool earned) override;
  void Dismiss(Kind kind) override;

  // Overlays are found by name in the live scene, so a scene reload simply drops them.
  static constexpr const char* kFullName = "AdOverlay";
  static constexpr const char* kBannerName = "AdBanner";

 private:
  /// The overlay object of that kind if it still belongs to the live scene.
  GameObject* Live(Kind kind) const;

  Engine& engine_;
  AdSdk& sdk_;
};

}  // namespace zoki::ads
