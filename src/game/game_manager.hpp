// GameManager: the state record of the game and the operations that drive it.
//
// It sits on the scene object "GameManager" beside SoundManager. Its public fields are the game
// state, read and written directly by the other components (there are no accessors); scene
// references are plain pointers set by the scene builder. The operations are spread over files
// by subsystem: start-up (startup.cpp), the per-frame beat clock (beat_clock.cpp), the run flow
// (run_flow.cpp), the board and spawner (board/), the menus (menus/).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/game_settings.hpp"
#include "game/pref_keys.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/routine.hpp"
#include "platform/engine/ui.hpp"

namespace zoki {

class SoundManager;
class Guitar;
class ResultPanel;
class InterstitialAdTest;
class RewardAdTest;
class AudioSourceRef;

class GameManager final : public Behaviour<GameManager> {
 public:
  const char* TypeName() const override { return "GameManager"; }
  void Describe(Inspector& ins) override;
  /// Start-up: restores the saved progress and sets up the start screen.
  void Start() override;
  /// Per frame: title rhythm, arrow keys, beat clock.
  void Update() override;

  // ---- State record, in declaration order. Scene references first. ----
  RewardAdTest* RewardAdTestScript = nullptr;
  InterstitialAdTest* InterstitialAdTestScript = nullptr;
  SoundManager* SoundManagerScript = nullptr;
  GameObject* Sound = nullptr;  // an audio source object no operation uses
  float AudioVolume = 0.0f;
  GameObject* Zoki = nullptr;
  GameObject* GuitarObject = nullptr;
  GameObject* GameGroup = nullptr;
  GameObject* TweetButton = nullptr;
  std::vector<GameObject*> Boxes;          // 40 cells; element k - 1 is cell k
  std::vector<GameObject*> EnemyTemplate;  // 10 walker templates; element n - 1 is kind n
  std::vector<Image*> Gauge;               // 6 gauge slots
  std::vector<const Sprite*> GaugeSprite;  // 11: empty slot, then the icon of each kind
  GameObject* EnemyRepopPoint = nullptr;
  GameObject* SettingPanel = nullptr;
  GameObject* CreditPanel = nullptr;
  GameObject* AskPanel = nullptr;
  GameObject* Loading = nullptr;
  GameObject* Canvas = nullptr;
  GameObject* Title = nullptr;
  GameObject* TitleText = nullptr;
  GameObject* SettingButton = nullptr;
  GameObject* CreditButton = nullptr;
  GameObject* PrivacyPolicyButton = nullptr;
  GameObject* StartGroup = nullptr;
  GameObject* ArrowGroup_R = nullptr;
  GameObject* ArrowGroup_L = nullptr;
  GameObject* ArrowGroup_B = nullptr;
  GameObject* GameoverGroup = nullptr;
  GameObject* ContinueGroup = nullptr;
  /// The result screen's panel, told the result when it is known.
  ResultPanel* ResultPanelScript = nullptr;
  Image* BPM120 = nullptr;
  Image* BPM140 = nullptr;
  Image* BPM180 = nullptr;
  Image* EasyImage = nullptr;
  Image* NormalImage = nullptr;
  Image* HardImage = nullptr;
  Image* RightHandImage = nullptr;
  Image* LeftHandImage = nullptr;
  Image* BothHandImage = nullptr;
  GameObject* BPM120obj = nullptr;
  GameObject* BPM140obj = nullptr;
  GameObject* BPM180obj = nullptr;
  GameObject* Easyobj = nullptr;
  GameObject* Normalobj = nullptr;
  GameObject* Hardobj = nullptr;
  Slider* m_Slider = nullptr;
  Image* RewardTestImage = nullptr;
  Image* LoadingImage = nullptr;
  const Sprite* Loading1 = nullptr;
  const Sprite* Loading2 = nullptr;
  Guitar* GuitarScript = nullptr;
  Text* HighScoreText = nullptr;
  Text* BPMText = nullptr;
  Image* TitleImage = nullptr;
  Image* ZokiImage = nullptr;
  Image* GridImage = nullptr;
  const Sprite* Title2Sprite = nullptr;
  const Sprite* ZokiGameover = nullptr;
  const Sprite* ZokiR = nullptr;
  const Sprite* ZokiRGameover = nullptr;
  const Sprite* Easy_Lock = nullptr;
  const Sprite* Normal_Lock = nullptr;
  const Sprite* Hard_Lock = nullptr;
  const Sprite* Easy_Ad = nullptr;
  const Sprite* Normal_Ad = nullptr;
  const Sprite* Hard_Ad = nullptr;
  const Sprite* BPM140_Lock = nullptr;
  const Sprite* BPM180_Lock = nullptr;
  const Sprite* BPM140_Ad = nullptr;
  const Sprite* BPM180_Ad = nullptr;
  const Sprite* BPM140Sprite = nullptr;
  const Sprite* BPM180Sprite = nullptr;
  const Sprite* EasySprite = nullptr;
  const Sprite* NormalSprite = nullptr;
  const Sprite* HardSprite = nullptr;
  std::vector<const Sprite*> GridSprite;  // 3: one board picture per difficulty

  // ---- Game state. ----
  std::int32_t ZokiPosition = 0;
  std::int32_t VanishCount = 0;
  std::int32_t GuitarGetBPM = 0;
  std::vector<std::int32_t> EnemyActive;          // 10; the scene supplies the first, all 0
  std::vector<std::int32_t> EnemyPositionActive;  // 5 lane counters
  std::int32_t Difficulty = 0;
  std::int32_t SavedDifficulty = 0;
  std::int32_t SavedBPM_Easy = 0;
  std::int32_t SavedBPM_Normal = 0;
  std::int32_t SavedBPM_Hard = 0;
  std::int32_t SetBPM = 0;
  std::int32_t Control = 0;
  std::int32_t HighScore_Easy = 0;
  std::int32_t HighScore_Normal = 0;
  std::int32_t HighScore_Hard = 0;
  std::int32_t Lock140_Easy = 0;
  std::int32_t Lock180_Easy = 0;
  std::int32_t Lock140_Normal = 0;
  std::int32_t Lock180_Normal = 0;
  std::int32_t Lock140_Hard = 0;
  std::int32_t Lock180_Hard = 0;
  std::int32_t Lock_Easy = 0;
  std::int32_t Lock_Normal = 0;
  std::int32_t Lock_Hard = 0;
  std::int32_t RewardNumber = 0;
  float CurrentTime = 0.0f;
  float CurrentBeat = 0.0f;
  float TotalBeat = 0.0f;
  std::int32_t TotalBar = 0;
  /// The beat clock's place in the bar, which every walker and move follows:
  ///   0        stopped: no run under way, or the run is over (walkers and moves stand still);
  ///   1        running, waiting for step 0 of the next bar;
  ///   2 .. 16  step NowBeatFlag − 2 of the bar has been handled (2 right after step 0, 16 after
  ///            step 14); handling step 15 ends the bar and sets it back to 1.
  std::int32_t NowBeatFlag = 0;
  std::int32_t Score = 120;
  std::int32_t HighScore = 0;
  float SavedVolume = 0.0f;
  std::int32_t TitleCallFlag = 0;
  std::int32_t RetryFlag = 0;
  std::int32_t ZokiRFlag = 0;
  float BPM = 120.0f;
  float TitleTime = 0.0f;
  std::int32_t TitleBassFlag = 1;
  std::int32_t TitleHatFlag = 0;

  // ---- Run flow. ----
  void TitleClick();
  Routine TitleCall();
  void StartFunction();
  void AnyFunc();
  void SpacePush();
  void GameoverProcess();
  Routine GameoverProcessIE();
  void ShowResult_Easy();
  void ShowResult_Normal();
  void ShowResult_Hard();
  void ScoreReset();
  void RetryButton();
  void HighScoreMAX();

  // ---- Hand layouts. ----
  void RightHandPush();
  void LeftHandPush();
  void BothHandPush();

  // ---- Unlocks and selection. ----
  /// Redraws the difficulty and tempo buttons by their unlock states.
  void LockCheck();
  void BPM140SE();
  void BPM180SE();
  void EasyPush();
  void NormalPush();
  void HardPush();
  void BPM120Push();
  void BPM140Push();
  void BPM180Push();
  void RewardAsk();
  void RewardAskYes();
  void RewardAskNo();

  // The steps the menus and the rewarded unlock share (not bound to buttons).
  /// Chooses difficulty d as an accepted press does, without its cue: tints, board picture, the
  /// figure on its start cell, "SavedDifficulty" stored, its own start tempo re-selected, its high
  /// score shown, buttons redrawn.
  void ApplyDifficulty(std::int32_t d);
  /// Sets the start tempo (BPM, Score, tints, label) and, when `savedFor` is a difficulty, stores
  /// it as that difficulty's start tempo; then redraws the buttons.
  void ApplyTempo(std::int32_t tempo, std::int32_t savedFor);
  /// Writes BPM into the tempo label: the one place that does, after every change of BPM.
  void ShowTempo();

  // ---- Settings and credits. ----
  void SettingPushTrue();
  void SettingPushFalse();
  void CreditPushTrue();
  void CreditPushFalse();
  void TestVolume();
  void PlayCymbal();
  void Open_Voice();
  void TavrinButton();
  void BraskoButton();
  void ZokiButton();
  void URL_Tavrin();
  void URL_Sorvel();
  void URL_Fennic();
  void URL_Lumdor();
  void URL_Orvane();
  void URL_PrivacyPolicy();
  /// Opens the game's store page (the "no adverts" button leads there).
  void OpenStorePage();

  // ---- Score post (share/). ----
  /// Posts the run just ended with a screenshot: builds the text and starts
  /// TweetManager::TweetWithScreenShot on this object. The share button is bound to it.
  void TweetFunction();
  // ---- Leaderboard. ----
  /// Sends the stored high score of the difficulty to its board and shows the ranking.
  void RankingTrue();

  /// The build's settings (web addresses); set by the scene builder.
  const GameSettings* settings = nullptr;

  // ---- Board moves and spawner. ----
  void UpPush();
  void DownPush();
  void LeftPush();
  void RightPush();
  void SummonEnemy();
  std::int32_t Attend();
  bool Dice(std::int32_t success);
  void TileFlash(std::int32_t i, std::int32_t j);
  Routine TileFlashIE(std::int32_t ColorNumber, std::int32_t TargetNumber);

  /// How long ago, in seconds, the latest step began by the sound's clock. The sound player
  /// starts step cues that much earlier, so they land on the step's own time, also when a walker
  /// plays its step a frame after the clock handled it.
  double StepLateness() const { return engine().time.time - stepStart_; }

 private:
  void TitleRhythm(float dt);
  void ArrowKeys();
  void BeatClock(float dt);
  void BarStart();
  void BarEnd();
  void DrumCue(char which);
  void PlaceZoki();
  void ApplyProgressionRules();
  void ApplyStoredHandLayout();
  void ShowArrowGroup(bool show);
  void ShowResult(std::int32_t difficulty);
  void ShowResultOfDifficulty();
  void ApplyHandLayout(std::int32_t layout);
  void PushGuardedDifficulty(std::int32_t d);
  void PushGuardedTempo(std::int32_t tempo);
  void OpenLink(const std::string& url);
  void PlayOneOf(std::initializer_list<std::int32_t> cues);

  double stepStart_ = 0.0;
};

/// The highlight tint of a button image: white with this alpha (255 chosen, 127 the others).
inline void TintWhite(Image* image, int alpha) {
  if (image) image->color = Color32(255, 255, 255, alpha);
}

/// The label text of a high score: "HIGHSCORE\n" and the number.
std::string HighScoreLabel(std::int32_t score);

}  // namespace zoki
