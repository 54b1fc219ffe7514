// Start-up of the game scene: the saved progress becomes the state record, and the start screen
// (or the title over it) is set up. Runs once each time the scene loads, retries included.
#include <algorithm>
#include <cstdint>
#include <string>

#include "game/game_manager.hpp"
#include "game/per_difficulty.hpp"
#include "game/saved_progress.hpp"
#include "platform/log.hpp"

namespace zoki {

namespace {
void Hide(GameObject* o) {
  if (o) o->SetActive(false);
}
}  // namespace

void GameManager::Start() {
  Engine& e = engine();

  // 1. Unlock states.
  kLocks140.ReadAll(*this, e);
  kLocks180.ReadAll(*this, e);
  kDifficultyLocks.ReadAll(*this, e);

  // 2. Volume, difficulty, retry flag.
  SavedVolume = prefs::Read(e, prefs::kSavedVolume);
  Difficulty = prefs::Read(e, prefs::kSavedDifficulty);
  if (Difficulty < 0 || Difficulty > 2) {
    // The game never stores such a value; a damaged or hand-edited store gets Normal, so no
    // label, tempo or picture lookup below goes out of range.
    LogWarning("stored difficulty " + std::to_string(Difficulty) + " is not 0, 1 or 2; playing Normal");
    Difficulty = 1;
  }
  RetryFlag = prefs::Read(e, prefs::kRetryFlag);
  AudioVolume = SavedVolume;
  if (m_Slider) m_Slider->SetValue(SavedVolume);

  // 3..4. High scores and the label of the current difficulty.
  kHighScores.ReadAll(*this, e);
  if (HighScoreText) HighScoreText->text = HighScoreLabel(kHighScores.Of(*this, Difficulty));

  // 5. The second title picture once the three high scores add up to 600. The game never stores
  // scores whose sum leaves 32 bits, but a file can hold them: the sum stops at the ends.
  const std::int64_t total = std::int64_t{HighScore_Easy} + HighScore_Normal + HighScore_Hard;
  HighScore = static_cast<std::int32_t>(std::clamp<std::int64_t>(total, INT32_MIN, INT32_MAX));
  if (HighScore >= 600 && TitleImage) TitleImage->sprite = Title2Sprite;

  // 6. The rare figure, one start in twenty.
  if (e.random.Range(1, 100) <= 5) {
    ZokiRFlag = 1;
    if (ZokiImage) ZokiImage->sprite = ZokiR;
  }

  // 7. A retry skips the title once.
  if (RetryFlag == 1) {
    RetryFlag = 0;
    prefs::Write(e, prefs::kRetryFlag, 0);
    TitleCallFlag = 1;
    Hide(Title);
    Hide(TitleText);
    Hide(SettingButton);
    Hide(CreditButton);
    Hide(PrivacyPolicyButton);
  }

  // 8. Progression rules, then the unlock pictures.
  ApplyProgressionRules();
  LockCheck();

  // 9. The chosen difficulty's button.
  TintWhite(kDifficultyImages.Of(*this, Difficulty), 255);

  // 10. Hand layout.
  Control = prefs::Read(e, prefs::kControl);
  ApplyStoredHandLayout();

  // 11..12. Start tempos; the current difficulty's becomes the score. The game stores only the
  // three it offers; any other (a damaged or hand-edited store) is played as 120, so the score
  // that counts up from it stays in range.
  kSavedTempos.ReadAll(*this, e);
  std::int32_t t = kSavedTempos.Of(*this, Difficulty);
  if (t != 120 && t != 140 && t != 180) {
    LogWarning("stored " + std::string(kSavedTempos.KeyOf(Difficulty).key) + " " + std::to_string(t) +
               " is not 120, 140 or 180; playing 120");
    t = 120;
  }
  SetBPM = t;
  Score = t;

  // 13. Light the tempo button.
  TintWhite(t == 120 ? BPM120 : t == 140 ? BPM140 : BPM180, 255);
  BPM = static_cast<float>(t);
  ShowTempo();

  // 14.
  LockCheck();
  ShowTempo();

  // 15. The figure on its start cell.
  ZokiPosition = Difficulty + 19;
  PlaceZoki();

  // 16. Fresh lane counters and an empty gauge (the sixth slot keeps its picture).
  EnemyPositionActive.assign(5, 0);
  for (std::size_t i = 0; i < 5 && i < Gauge.size(); ++i) {
    if (Gauge[i] && !GaugeSprite.empty()) Gauge[i]->sprite = GaugeSprite[0];
  }

  // 17. Everything that is not the start screen or the title.
  Hide(ArrowGroup_R);
  Hide(ArrowGroup_L);
  Hide(ArrowGroup_B);
  Hide(GameoverGroup);
  Hide(SettingPanel);
  Hide(CreditPanel);
  Hide(AskPanel);
  Hide(Loading);

  // 18.
  VanishCount = 0;
  GuitarGetBPM = 0;
  if (GridImage && static_cast<std::size_t>(Difficulty) < GridSprite.size()) {
    GridImage->sprite = GridSprite[static_cast<std::size_t>(Difficulty)];
  }
  RewardNumber = 0;
}

void GameManager::PlaceZoki() {
  if (!Zoki || ZokiPosition < 1 || ZokiPosition > static_cast<std::int32_t>(Boxes.size())) return;
  if (GameObject* cell = Boxes[static_cast<std::size_t>(ZokiPosition - 1)]) Zoki->SetPosition(cell->position());
}

}  // namespace zoki
