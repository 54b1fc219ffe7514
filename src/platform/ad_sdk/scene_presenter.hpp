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
  /// Puts what is shown back where the SDK keeps it after the screen's size changed: the banner
  /// at the top centre at its size, a full-screen advert over the whole screen.
  void FitToScreen();

  // Overlays are found by name in the live scene, so a scene reload simply drops them.
  static constexpr const char* kFullName = "AdOverlay";
  static constexpr const char* kBannerName = "AdBanner";

 private:
  struct View {
    float halfW, halfH;
    Vec3 centre;
  };
  View ViewOf(const Scene& s) const;
  /// The overlay object of that kind if it still belongs to the live scene.
  GameObject* Live(Kind kind) const;

  Engine& engine_;
  AdSdk& sdk_;
  int bannerW_ = 0;  // the banner's size and place as the SDK asked, for refitting it
  int bannerH_ = 0;
  bool bannerTop_ = true;
};

}  // namespace zoki::ads
