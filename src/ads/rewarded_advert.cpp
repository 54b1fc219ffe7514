#include "ads/rewarded_advert.hpp"

#include <string>

#include "game/saved_progress.hpp"
#include "menus/unlock_codes.hpp"
#include "platform/services/services.hpp"
#include "sound/cues.hpp"
#include "sound/sound_manager.hpp"

namespace zoki {

namespace {
constexpr int kWaitChecks = 100;      // the player waits at most this many checks...
constexpr float kWaitInterval = 0.1f;  // ...this far apart: about ten seconds
}  // namespace

void RewardAdTest::Describe(Inspector& ins) {
  ins.Ref("GameManagerScript", GameManagerScript);
  ins.Ref("SoundManagerScript", SoundManagerScript);
  ins.Int("PushedButtonNumber", PushedButtonNumber);
  ins.Op("RequestReward", [this] { RequestReward(); });
}

void RewardAdTest::Start() {
  if (!services().ads->enabled()) return;  // adverts off: nothing is requested
  RequestReward();
}

void RewardAdTest::RequestReward() {
  adUnitId = configuredUnit;
  rewardedAd = services().ads->CreateRewarded(adUnitId);  // the previous advert, if any, is let go
  rewardedAd->Load(ads::AdRequest{});
  RegisterHandlers();
}

void RewardAdTest::RegisterHandlers() {
  // The earned and closed handlers run on the SDK's thread and only set flags; they hold the
  // flags, not this component, so a late event after a scene reload touches nothing freed.
  std::shared_ptr<Flags> f = flags;
  rewardedAd->OnUserEarnedReward([f] { f->isReward = true; }, ads::Delivery::ProviderThread);
  rewardedAd->OnClosed([f] { f->isClose = true; }, ads::Delivery::ProviderThread);
  // The failure cue is handed to the frame thread: the sound player and the game's output are
  // the frame thread's.
  rewardedAd->OnFailedToLoad([this] { SoundManagerScript->SEPlay(cue::Accept); }, ads::Delivery::FrameThread);
}

void RewardAdTest::ShowReawrd(std::int32_t i) {
  PushedButtonNumber = i;
  if (rewardedAd && rewardedAd->IsLoaded()) {
    rewardedAd->Show();
    return;
  }
  // Not ready: wait a while for it rather than leave the player under the cover for ever.
  StartRoutine(WaitForAdvert());
}

Routine RewardAdTest::WaitForAdvert() {
  for (int check = 0; check < kWaitChecks; ++check) {
    co_await WaitForSeconds{kWaitInterval};
    if (rewardedAd && rewardedAd->IsLoaded()) {
      rewardedAd->Show();
      co_return;
    }
  }
  // No advert came: take the cover away and say no. Nothing is granted.
  if (GameManagerScript && GameManagerScript->Loading) GameManagerScript->Loading->SetActive(false);
  if (SoundManagerScript) SoundManagerScript->SEPlay(cue::Refuse);
}

void RewardAdTest::Update() {
  if (!flags->isClose) return;
  const bool rewarded = flags->isReward;
  flags->isClose = false;
  if (rewarded) {
    GetUnlockReward(PushedButtonNumber);
    flags->isReward = false;
  }
  if (GameManagerScript && GameManagerScript->Loading) GameManagerScript->Loading->SetActive(false);
  if (services().ads->enabled()) RequestReward();
}

void RewardAdTest::GetUnlockReward(std::int32_t i) {
  GameManager* gm = GameManagerScript;
  if (!gm) return;
  if (const UnlockCode* unlock = FindUnlockCode(i)) {
    gm->*unlock->state = 2;
    gm->Open_Voice();
    prefs::Write(engine(), unlock->key, 2);
    if (unlock->tempo == 0) {
      // The difficulty, chosen as a press on it would, with the unlock voice for its cue.
      gm->ApplyDifficulty(unlock->difficulty);
    } else {
      // The start tempo, chosen and saved for the difficulty it belongs to, which stays as it is.
      gm->LockCheck();
      gm->ApplyTempo(unlock->tempo, unlock->difficulty);
    }
  }
  gm->LockCheck();
}

}  // namespace zoki
