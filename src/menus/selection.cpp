// Choosing the difficulty and the start tempo before a run. Each difficulty remembers its own
// start tempo; a choice that is not open yet is refused, or offers a rewarded advert.
#include <string>

#include "ads/reward_ad_test.hpp"
#include "game/game_manager.hpp"
#include "game/saved_progress.hpp"
#include "sound/sound_manager.hpp"

namespace zoki {

void GameManager::SelectDifficulty(std::int32_t d) {
  SoundManagerScript->SEPlay(18);
  Difficulty = d;
  TintWhite(EasyImage, d == 0 ? 255 : 127);
  TintWhite(NormalImage, d == 1 ? 255 : 127);
  TintWhite(HardImage, d == 2 ? 255 : 127);
  if (GridImage && static_cast<std::size_t>(d) < GridSprite.size()) GridImage->sprite = GridSprite[static_cast<std::size_t>(d)];
  ZokiPosition = 19 + d;
  PlaceZoki();
  prefs::Write(engine(), prefs::kSavedDifficulty, d);
  // Re-select this difficulty's own tempo, reading it afresh before each test.
  std::int32_t* saved[3] = {&SavedBPM_Easy, &SavedBPM_Normal, &SavedBPM_Hard};
  if (*saved[d] == 120) BPM120Push();
  if (*saved[d] == 140) BPM140Push();
  if (*saved[d] == 180) BPM180Push();
  const std::int32_t scores[3] = {HighScore_Easy, HighScore_Normal, HighScore_Hard};
  if (HighScoreText) HighScoreText->text = HighScoreLabel(scores[d]);
  LockCheck();
}

// Easy and Hard: open selects, unlockable offers the advert with its code, locked refuses.
void GameManager::PushGuardedDifficulty(std::int32_t d, std::int32_t state, std::int32_t code) {
  if (state == 2) {
    SelectDifficulty(d);
  } else if (state == 1) {
    SoundManagerScript->SEPlay(18);
    RewardNumber = code;
    RewardAsk();
    LockCheck();
  } else {
    SoundManagerScript->SEPlay(19);
    LockCheck();
  }
}

void GameManager::EasyPush() { PushGuardedDifficulty(0, Lock_Easy, 1); }
void GameManager::HardPush() { PushGuardedDifficulty(2, Lock_Hard, 2); }

void GameManager::NormalPush() {
  // Normal is always open (start-up sees to it), and it has no advert offer.
  if (Lock_Normal == 2) {
    SelectDifficulty(1);
  } else {
    LockCheck();
  }
}

void GameManager::SelectTempo(std::int32_t tempo) {
  BPM = static_cast<float>(tempo);
  Score = tempo;
  TintWhite(BPM120, tempo == 120 ? 255 : 127);
  TintWhite(BPM140, tempo == 140 ? 255 : 127);
  TintWhite(BPM180, tempo == 180 ? 255 : 127);
  if (BPMText) BPMText->text = std::to_string(static_cast<std::int32_t>(BPM));
  const prefs::IntKey* keys[3] = {&prefs::kSavedBpmEasy, &prefs::kSavedBpmNormal, &prefs::kSavedBpmHard};
  std::int32_t* saved[3] = {&SavedBPM_Easy, &SavedBPM_Normal, &SavedBPM_Hard};
  if (Difficulty >= 0 && Difficulty <= 2) {
    *saved[Difficulty] = tempo;
    prefs::Write(engine(), *keys[Difficulty], tempo);
  }
  LockCheck();
}

void GameManager::BPM120Push() { SelectTempo(120); }

// The 140 and 180 buttons: open selects, unlockable offers the advert with its code, locked
// only redraws.
void GameManager::PushGuardedTempo(std::int32_t tempo, const std::int32_t (&states)[3], const std::int32_t (&codes)[3]) {
  if (Difficulty < 0 || Difficulty > 2) {
    LockCheck();
    return;
  }
  if (states[Difficulty] == 2) {
    SelectTempo(tempo);
  } else if (states[Difficulty] == 1) {
    RewardNumber = codes[Difficulty];
    RewardAsk();
    LockCheck();
  } else {
    LockCheck();
  }
}

void GameManager::BPM140Push() {
  const std::int32_t states[3] = {Lock140_Easy, Lock140_Normal, Lock140_Hard};
  PushGuardedTempo(140, states, {3, 5, 7});
}

void GameManager::BPM180Push() {
  const std::int32_t states[3] = {Lock180_Easy, Lock180_Normal, Lock180_Hard};
  PushGuardedTempo(180, states, {4, 6, 8});
}

void GameManager::RewardAsk() {
  if (AskPanel) AskPanel->SetActive(true);
}

void GameManager::RewardAskYes() {
  Engine& e = engine();
  if (LoadingImage) LoadingImage->sprite = e.random.Range(1, 100) > 50 ? Loading2 : Loading1;
  if (Loading) Loading->SetActive(true);
  if (RewardAdTestScript) RewardAdTestScript->ShowReawrd(RewardNumber);
  RewardNumber = 0;
  if (AskPanel) AskPanel->SetActive(false);
}

void GameManager::RewardAskNo() {
  SoundManagerScript->SEPlay(19);
  if (AskPanel) AskPanel->SetActive(false);
  // RewardNumber stays: the next offer overwrites it.
}

}  // namespace zoki
