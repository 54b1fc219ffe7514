// The flow of a run: leaving the title, starting a run, the game over after a contact, the
// result with its high score, and the retry that reloads the scene.
#include <string>

#include "ads/interstitial_advert.hpp"
#include "game/game_manager.hpp"
#include "game/per_difficulty.hpp"
#include "game/result_panel.hpp"
#include "game/saved_progress.hpp"
#include "platform/services/run_observer.hpp"
#include "platform/services/services.hpp"
#include "platform/tween/tween.hpp"
#include "sound/cues.hpp"
#include "sound/sound_manager.hpp"

namespace zoki {

namespace {
void Show(GameObject* o, bool show) {
  if (o) o->SetActive(show);
}
}  // namespace

void GameManager::TitleClick() {
  if (TitleCallFlag != 0) return;  // a second tap, also during the wipe, does nothing
  TitleCallFlag = 1;
  Show(TitleText, false);
  Show(SettingButton, false);
  Show(CreditButton, false);
  Show(PrivacyPolicyButton, false);
  SoundManagerScript->SEPlay(cue::TitleVoice);
  StartRoutine(TitleCall());
}

Routine GameManager::TitleCall() {
  Show(SettingPanel, false);
  co_await WaitForSeconds{1.0f};
  for (int i = 0; i < 50; ++i) {
    if (TitleImage) TitleImage->fillAmount -= 0.02f;
    co_await WaitForSeconds{0.005f};
  }
  Show(Title, false);
}

void GameManager::ShowArrowGroup(bool show) {
  GameObject* groups[3] = {ArrowGroup_R, ArrowGroup_L, ArrowGroup_B};
  if (Control >= 0 && Control <= 2) Show(groups[Control], show);
}

void GameManager::StartFunction() {
  ShowArrowGroup(true);
  Show(StartGroup, false);
  NowBeatFlag = 1;
  if (RunObserver* runs = services().runs) runs->RunStarted(Difficulty, static_cast<std::int32_t>(BPM), Control);
  SummonEnemy();
  if (BPM != 120.0f) {
    for (int i = 0; i < 4; ++i) SummonEnemy();
  }
}

void GameManager::AnyFunc() {
  NowBeatFlag = 1;
  for (int i = 0; i < 5; ++i) SummonEnemy();
}

void GameManager::SpacePush() {}

void GameManager::GameoverProcess() { StartRoutine(GameoverProcessIE()); }

Routine GameManager::GameoverProcessIE() {
  if (ZokiImage) ZokiImage->sprite = ZokiRFlag == 1 ? ZokiRGameover : ZokiGameover;
  if (Zoki) {
    scene().StartRoutine(*Zoki, tween::MoveXBy(*Zoki, -1.2f, 0.2f));
    scene().StartRoutine(*Zoki, tween::RotateTo(*Zoki, {0.0f, 0.0f, 60.0f}, 0.2f));
  }
  co_await WaitForSeconds{1.0f};
  ShowArrowGroup(false);
  Engine& e = engine();
  // One game over in five shows an advert first; with adverts switched off the game goes on as
  // if the draw had not chosen it.
  const bool advert = e.random.Range(1, 100) <= 20 && InterstitialAdTestScript && InterstitialAdTestScript->Available();
  if (!advert) {
    Show(GameoverGroup, true);
    ShowResultOfDifficulty();
  } else {
    if (LoadingImage) LoadingImage->sprite = e.random.Range(1, 100) > 50 ? Loading2 : Loading1;
    Show(Loading, true);
    InterstitialAdTestScript->InterstitialShow();  // the result follows when the advert closes
  }
}

void GameManager::ShowResultOfDifficulty() {
  if (IsDifficulty(Difficulty)) ShowResult(Difficulty);
}

void GameManager::ShowResult(std::int32_t difficulty) {
  // The result is the tempo of the bar in which the contact came: during a bar Score is one
  // less than BPM.
  std::int32_t& highScore = kHighScores.Of(*this, difficulty);
  const std::int32_t v = Score + 1;
  const bool raised = highScore < v;
  if (raised) highScore = v;
  if (HighScoreText) HighScoreText->text = HighScoreLabel(highScore);
  if (ResultPanelScript) ResultPanelScript->Show(v, difficulty, highScore, raised);
  prefs::Write(engine(), kHighScores.KeyOf(difficulty), highScore);  // also when unchanged
  if (RunObserver* runs = services().runs) runs->RunEnded(difficulty, v);
}

void GameManager::ShowResult_Easy() { ShowResult(0); }
void GameManager::ShowResult_Normal() { ShowResult(1); }
void GameManager::ShowResult_Hard() { ShowResult(2); }

void GameManager::RetryButton() {
  RetryFlag = 1;
  prefs::Write(engine(), prefs::kRetryFlag, 1);
  engine().LoadScene(scene().name());
}

void GameManager::ScoreReset() {
  HighScore = 0;
  if (HighScoreText) HighScoreText->text = std::to_string(HighScore);
  prefs::Write(engine(), prefs::kHighScore, 0);
}

void GameManager::HighScoreMAX() {
  // Takes effect at the next start-up; fields and labels stay as they are.
  prefs::Write(engine(), {{prefs::kHighScoreEasy, 999}, {prefs::kHighScoreNormal, 999}, {prefs::kHighScoreHard, 999}});
}

}  // namespace zoki
