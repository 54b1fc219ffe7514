// Unlock states: 0 locked, 1 unlockable by watching a rewarded advert, 2 open. High scores raise
// locked choices to unlockable at start-up; the buttons are drawn by their states.
#include <string>

#include "game/game_manager.hpp"
#include "game/saved_progress.hpp"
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
  Raise(e, Lock140_Easy, prefs::kLock140Easy, HighScore_Easy >= 150);
  Raise(e, Lock140_Normal, prefs::kLock140Normal, HighScore_Normal >= 150);
  Raise(e, Lock140_Hard, prefs::kLock140Hard, HighScore_Hard >= 150);
  Raise(e, Lock180_Easy, prefs::kLock180Easy, HighScore_Easy >= 200);
  Raise(e, Lock180_Normal, prefs::kLock180Normal, HighScore_Normal >= 200);
  Raise(e, Lock180_Hard, prefs::kLock180Hard, HighScore_Hard >= 200);
  Raise(e, Lock_Easy, prefs::kLockEasy, true);
  if (Lock_Normal != 2) {
    Lock_Normal = 2;  // Normal is always open
    prefs::Write(e, prefs::kLockNormal, Lock_Normal);
  }
  // Hard opens to the advert by the Normal score, not the Hard one.
  Raise(e, Lock_Hard, prefs::kLockHard, HighScore_Normal >= 150);
}

void GameManager::LockCheck() {
  Draw(EasyImage, Lock_Easy, EasySprite, Easy_Ad, Easy_Lock);
  Draw(NormalImage, Lock_Normal, NormalSprite, Normal_Ad, Normal_Lock);
  Draw(HardImage, Lock_Hard, HardSprite, Hard_Ad, Hard_Lock);
  if (Difficulty < 0 || Difficulty > 2) return;
  const std::int32_t lock140[3] = {Lock140_Easy, Lock140_Normal, Lock140_Hard};
  const std::int32_t lock180[3] = {Lock180_Easy, Lock180_Normal, Lock180_Hard};
  const std::int32_t scores[3] = {HighScore_Easy, HighScore_Normal, HighScore_Hard};
  Draw(BPM140, lock140[Difficulty], BPM140Sprite, BPM140_Ad, BPM140_Lock);
  Draw(BPM180, lock180[Difficulty], BPM180Sprite, BPM180_Ad, BPM180_Lock);
  if (HighScoreText) HighScoreText->text = HighScoreLabel(scores[Difficulty]);
}

void GameManager::BPM140SE() {
  const bool open = (Lock140_Easy != 0 && Difficulty == 0) || (Lock140_Normal != 0 && Difficulty == 1) ||
                    (Lock140_Hard != 0 && Difficulty == 2);
  SoundManagerScript->SEPlay(open ? 18 : 19);
}

void GameManager::BPM180SE() {
  const bool open = (Lock180_Easy != 0 && Difficulty == 0) || (Lock180_Normal != 0 && Difficulty == 1) ||
                    (Lock180_Hard != 0 && Difficulty == 2);
  SoundManagerScript->SEPlay(open ? 18 : 19);
}

}  // namespace zoki
