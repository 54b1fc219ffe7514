#include "ads/reward_ad_test.hpp"

#include <string>

#include "game/saved_progress.hpp"
#include "platform/services/services.hpp"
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
  rewardedAd->OnFailedToLoad([this] { SoundManagerScript->SEPlay(18); }, ads::Delivery::FrameThread);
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
  if (SoundManagerScript) SoundManagerScript->SEPlay(19);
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
  Engine& e = engine();
  struct Grant {
    std::int32_t GameManager::*state;
    const prefs::IntKey* key;
    std::int32_t GameManager::*savedTempo;
    const prefs::IntKey* tempoKey;
    std::int32_t tempo;
  };
  static const Grant grants[9] = {
      {},
      {&GameManager::Lock_Easy, &prefs::kLockEasy, nullptr, nullptr, 0},
      {&GameManager::Lock_Hard, &prefs::kLockHard, nullptr, nullptr, 0},
      {&GameManager::Lock140_Easy, &prefs::kLock140Easy, &GameManager::SavedBPM_Easy, &prefs::kSavedBpmEasy, 140},
      {&GameManager::Lock180_Easy, &prefs::kLock180Easy, &GameManager::SavedBPM_Easy, &prefs::kSavedBpmEasy, 180},
      {&GameManager::Lock140_Normal, &prefs::kLock140Normal, &GameManager::SavedBPM_Normal, &prefs::kSavedBpmNormal, 140},
      {&GameManager::Lock180_Normal, &prefs::kLock180Normal, &GameManager::SavedBPM_Normal, &prefs::kSavedBpmNormal, 180},
      {&GameManager::Lock140_Hard, &prefs::kLock140Hard, &GameManager::SavedBPM_Hard, &prefs::kSavedBpmHard, 140},
      {&GameManager::Lock180_Hard, &prefs::kLock180Hard, &GameManager::SavedBPM_Hard, &prefs::kSavedBpmHard, 180},
  };
  if (i >= 1 && i <= 8) {
    const Grant& g = grants[i];
    gm->*g.state = 2;
    gm->Open_Voice();
    e.services().prefs->SetInt(g.key->key, 2);
    if (i <= 2) {
      const std::int32_t d = i == 1 ? 0 : 2;
      gm->Difficulty = d;
      if (i == 1) {
        TintWhite(gm->EasyImage, 255);
        TintWhite(gm->NormalImage, 127);
        TintWhite(gm->HardImage, 127);
      } else {
        TintWhite(gm->HardImage, 255);
        TintWhite(gm->EasyImage, 127);
        TintWhite(gm->NormalImage, 127);
      }
      if (gm->GridImage && static_cast<std::size_t>(d) < gm->GridSprite.size()) {
        gm->GridImage->sprite = gm->GridSprite[static_cast<std::size_t>(d)];
      }
      gm->ZokiPosition = d + 19;
      if (gm->Zoki && gm->Boxes[static_cast<std::size_t>(gm->ZokiPosition - 1)]) {
        gm->Zoki->SetPosition(gm->Boxes[static_cast<std::size_t>(gm->ZokiPosition - 1)]->position());
      }
      prefs::Write(e, prefs::kSavedDifficulty, d);  // persists the unlock with it
      const std::int32_t& saved = i == 1 ? gm->SavedBPM_Easy : gm->SavedBPM_Hard;
      if (saved == 120) gm->BPM120Push();
      if (saved == 140) gm->BPM140Push();
      if (saved == 180) gm->BPM180Push();
      if (gm->HighScoreText) gm->HighScoreText->text = HighScoreLabel(i == 1 ? gm->HighScore_Easy : gm->HighScore_Hard);
    } else {
      gm->LockCheck();
      gm->BPM = static_cast<float>(g.tempo);
      gm->Score = g.tempo;
      TintWhite(gm->BPM120, 127);
      TintWhite(gm->BPM140, g.tempo == 140 ? 255 : 127);
      TintWhite(gm->BPM180, g.tempo == 180 ? 255 : 127);
      if (gm->BPMText) gm->BPMText->text = std::to_string(static_cast<std::int32_t>(gm->BPM));
      gm->*g.savedTempo = g.tempo;
      e.services().prefs->SetInt(g.tempoKey->key, static_cast<std::int32_t>(gm->BPM));
      // Every grant is persisted at once, so an unlock the player watched an advert for
      // survives a crash (the 180 tempos too).
      e.services().prefs->Save();
    }
  }
  gm->LockCheck();
}

}  // namespace zoki
