#include "ads/interstitial_advert.hpp"

#include "platform/services/services.hpp"

namespace zoki {

void InterstitialAdTest::Describe(Inspector& ins) {
  ins.Ref("GameManagerScript", GameManagerScript);
  ins.Int("reShowCount", reShowCount);
  ins.Op("InterstitialShow", [this] { InterstitialShow(); });
  ins.Op("AfterInterstitialAd", [this] { AfterInterstitialAd(); });
}

bool InterstitialAdTest::Available() const { return services().ads->enabled(); }

void InterstitialAdTest::Start() {
  if (!Available()) return;  // adverts off: nothing is requested
  // The completion callback does nothing; one for the whole program, handed over at every load.
  static const std::function<void()> onInitialized = [] {};
  services().ads->Initialize(onInitialized);
  RequestInterstitial();
  interstitialAd->OnClosed([this] { HandleAdClosed(); }, ads::Delivery::FrameThread);
}

void InterstitialAdTest::RequestInterstitial() {
  adUnitId = configuredUnit;
  interstitialAd = services().ads->CreateInterstitial(adUnitId);
  interstitialAd->Load(ads::AdRequest{});
}

void InterstitialAdTest::InterstitialShow() {
  if (interstitialAd && interstitialAd->IsLoaded()) {
    interstitialAd->Show();
    reShowCount = 0;
    return;
  }
  if (reShowCount < 100) {
    scene().Invoke(gameObject(), [this] { InterstitialShow(); }, 0.1f);
    reShowCount += 1;
    return;
  }
  reShowCount = 0;
  // The advert never came: the player is not left under the loading cover. The result follows
  // as it would after the advert, so the run's high score is saved and the retry is there.
  AfterInterstitialAd();
}

void InterstitialAdTest::HandleAdClosed() {
  AfterInterstitialAd();
  if (interstitialAd) interstitialAd->Destroy();  // no new advert until the next scene load
}

void InterstitialAdTest::AfterInterstitialAd() {
  GameManager* gm = GameManagerScript;
  if (!gm) return;
  if (gm->Loading) gm->Loading->SetActive(false);
  if (gm->GameoverGroup) gm->GameoverGroup->SetActive(true);
  if (gm->Difficulty == 0) gm->ShowResult_Easy();
  if (gm->Difficulty == 1) gm->ShowResult_Normal();
  if (gm->Difficulty == 2) gm->ShowResult_Hard();
}

}  // namespace zoki
