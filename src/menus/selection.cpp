// Choosing the difficulty and the start tempo before a run. Each difficulty remembers its own
// start tempo; a choice that is not open yet is refused, or offers a rewarded advert.
#include <string>

#include "ads/rewarded_advert.hpp"
#include "game/game_manager.hpp"
#include "game/per_difficulty.hpp"
#include "game/saved_progress.hpp"
#include "menus/unlock_codes.hpp"
#include "sound/cues.hpp"
#include "sound/sound_manager.hpp"

namespace zoki {

void GameManager::ApplyDifficulty(std::int32_t d) {
  Difficulty = d;
  for (std::int32_t other = 0; other < 3; ++other) TintWhite(kDifficultyImages.Of(*this, other), other == d ? 255 : 127);
  if (GridImage && static_cast<std::size_t>(d) < GridSprite.size()) GridImage->sprite = GridSprite[static_cast<std::size_t>(d)];
  ZokiPosition = 19 + d;
  PlaceZoki();
  prefs::Write(engine(), prefs::kSavedDifficulty, d);
  // Re-select this difficulty's own tempo, reading it afresh before each test.
  const std::int32_t& saved = kSavedTempos.Of(*this, d);
  if (saved == 120) BPM120Push();
  if (saved == 140) BPM140Push();
  if (saved == 180) BPM180Push();
  if (HighScoreText) HighScoreText->text = HighScoreLabel(kHighScores.Of(*this, d));
  LockCheck();
}

void GameManager::ApplyTempo(std::int32_t tempo, std::int32_t savedFor) {
  BPM = static_cast<float>(tempo);
  Score = tempo;
  TintWhite(BPM120, tempo == 120 ? 255 : 127);
  TintWhite(BPM140, tempo == 140 ? 255 : 127);
  TintWhite(BPM180, tempo == 180 ? 255 : 127);
  ShowTempo();
  if (IsDifficulty(savedFor)) {
    kSavedTempos.Of(*this, savedFor) = tempo;
    prefs::Write(engine(), kSavedTempos.KeyOf(savedFor), tempo);
  }
  LockCheck();
}

void GameManager::ShowTempo() {
  if (BPMText) BPMText->text = std::to_string(static_cast<std::int32_t>(BPM));
}

// Easy and Hard: open selects, unlockable offers the advert with its code, locked refuses.
void GameManager::PushGuardedDifficulty(std::int32_t d) {
  const UnlockCode& unlock = *UnlockCodeFor(d, 0);
  const std::int32_t state = this->*unlock.state;
  if (state == 2) {
    SoundManagerScript->SEPlay(cue::Accept);
    ApplyDifficulty(d);
  } else if (state == 1) {
    SoundManagerScript->SEPlay(cue::Accept);
    RewardNumber = unlock.code;
    RewardAsk();
    LockCheck();
  } else {
    SoundManagerScript->SEPlay(cue::Refuse);
    LockCheck();
  }
}

void GameManager::EasyPush() { PushGuardedDifficulty(0); }
void GameManager::HardPush() { PushGuardedDifficulty(2); }

void GameManager::NormalPush() {
  // Normal is always open (start-up sees to it), and it has no advert offer.
  if (Lock_Normal == 2) {
    SoundManagerScript->SEPlay(cue::Accept);
    ApplyDifficulty(1);
  } else {
    LockCheck();
  }
}

void GameManager::BPM120Push() { ApplyTempo(120, Difficulty); }

// The 140 and 180 buttons: open selects, unlockable offers the advert with its code, locked
// only redraws. They play no cue: BPM140SE and BPM180SE answer the press.
void GameManager::PushGuardedTempo(std::int32_t tempo) {
  const UnlockCode* unlock = UnlockCodeFor(Difficulty, tempo);
  const std::int32_t state = unlock ? this->*unlock->state : 0;
  if (unlock && state == 2) {
    ApplyTempo(tempo, Difficulty);
  } else if (unlock && state == 1) {
    RewardNumber = unlock->code;
    RewardAsk();
    LockCheck();
  } else {
    LockCheck();
  }
}

void GameManager::BPM140Push() { PushGuardedTempo(140); }
void GameManager::BPM180Push() { PushGuardedTempo(180); }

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
  SoundManagerScript->SEPlay(cue::Refuse);
  if (AskPanel) AskPanel->SetActive(false);
  // RewardNumber stays: the next offer overwrites it.
}

}  // namespace zoki
