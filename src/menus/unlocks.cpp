// Unlock states: 0 locked, 1 unlockable by watching a rewarded advert, 2 open. High scores raise
// locked choices to unlockable at start-up; the buttons are drawn by their states.
#include <string>
#include <utility>

#include "game/game_manager.hpp"
#include "game/per_difficulty.hpp"
#include "game/saved_progress.hpp"
#include "sound/cues.hpp"
#include "sound/sound_manager.hpp"

namespace zoki {

namespace {

// Raises `state` from 0 to 1 when `condition` holds, persisting the change at once.
void Raise(Engine& e, std::int32_t& state, const prefs::IntKey& key, bool condition) {
  if (state != 0 || !condition) return;
  state = 1;
  prefs::Write(e, key, state);
}

// Draws one button by its state: the open picture (colour kept), the advert picture at full
// opacity, or the lock (colour kept). Any other state leaves it as it is.
void Draw(Image* image, std::int32_t state, const Sprite* open, const Sprite* advert, const Sprite* locked) {
  if (!image) return;
  if (state == 2) {
    image->sprite = open;
  } else if (state == 1) {
    image->sprite = advert;
    image->color = Color32(255, 255, 255, 255);
  } else if (state == 0) {
    image->sprite = locked;
  }
}

}  // namespace

void GameManager::ApplyProgressionRules() {
  Engine& e = engine();
  // Each difficulty's own score raises its 140 (at 150) and then its 180 (at 200).
  for (const auto& [locks, threshold] : {std::pair{&kLocks140, 150}, std::pair{&kLocks180, 200}}) {
    for (std::int32_t d = 0; d < 3; ++d) {
      Raise(e, locks->Of(*this, d), locks->KeyOf(d), kHighScores.Of(*this, d) >= threshold);
    }
  }
  Raise(e, Lock_Easy, prefs::kLockEasy, true);
  if (Lock_Normal != 2) {
    Lock_Normal = 2;  // Normal is always open
    prefs::Write(e, prefs::kLockNormal, Lock_Normal);
  }
  // Hard opens to the advert by the Normal score, not the Hard one.
  Raise(e, Lock_Hard, prefs::kLockHard, HighScore_Normal >= 150);
}

void GameManager::LockCheck() {
  for (std::int32_t d = 0; d < 3; ++d) {
    Draw(kDifficultyImages.Of(*this, d), kDifficultyLocks.Of(*this, d), kOpenSprites.Of(*this, d), kAdSprites.Of(*this, d),
         kLockSprites.Of(*this, d));
  }
  if (!IsDifficulty(Difficulty)) return;
  Draw(BPM140, kLocks140.Of(*this, Difficulty), BPM140Sprite, BPM140_Ad, BPM140_Lock);
  Draw(BPM180, kLocks180.Of(*this, Difficulty), BPM180Sprite, BPM180_Ad, BPM180_Lock);
  if (HighScoreText) HighScoreText->text = HighScoreLabel(kHighScores.Of(*this, Difficulty));
}

// The sound answer of the 140 and 180 buttons: yes unless the current difficulty's state is locked.
void GameManager::BPM140SE() {
  const bool open = IsDifficulty(Difficulty) && kLocks140.Of(*this, Difficulty) != 0;
  SoundManagerScript->SEPlay(open ? cue::Accept : cue::Refuse);
}

void GameManager::BPM180SE() {
  const bool open = IsDifficulty(Difficulty) && kLocks180.Of(*this, Difficulty) != 0;
  SoundManagerScript->SEPlay(open ? cue::Accept : cue::Refuse);
}

}  // namespace zoki
