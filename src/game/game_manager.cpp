/*
 * Builds the high-score label and presents the game manager to an Inspector as named references,
 * state values and operations. The values include the state that the beat clock, the spawner, the
 * player's moves and the guitar pickup share, so together they show where a run stands. Each
 * operation wraps a member call, so that method's own guards and side effects apply when it is
 * invoked by name.
 */
#include "game/game_manager.hpp"

#include <string>

#include "ads/interstitial_advert.hpp"
#include "ads/rewarded_advert.hpp"
#include "board/guitar.hpp"
#include "sound/sound_manager.hpp"

namespace zoki {

// The line break puts the number under the heading: 42 gives HIGHSCORE with 42 below it. Zero and
// negative scores are printed as they are.
std::string HighScoreLabel(std::int32_t score) { return "HIGHSCORE\n" + std::to_string(score); }

// The names are plain strings, independent of the member identifiers: renaming a member leaves its
// listed name unchanged, and a new member stays unlisted until a line is added here.
void GameManager::Describe(Inspector& ins) {
  ins.Ref("RewardAdTestScript", RewardAdTestScript);
  ins.Ref("InterstitialAdTestScript", InterstitialAdTestScript);
  // The moves and the drum cues use this pointer without a null check, so it must be set before
  // they run.
  ins.Ref("SoundManagerScript", SoundManagerScript);
  ins.Ref("Sound", Sound);
  ins.Float("AudioVolume", AudioVolume);
  ins.Ref("Zoki", Zoki);
  ins.Ref("GuitarObject", GuitarObject);
  ins.Ref("GameGroup", GameGroup);
  ins.Ref("TweetButton", TweetButton);
  // Entry n - 1 holds cell n. The tile flash takes its upper bound from this array's size.
  ins.RefArray("Boxes", Boxes);
  // Slots 0 to 4 belong to the kind pairs; slot 5 shows a kind picked when every pair is already
  // represented.
  ins.RefArray("Gauge", Gauge);
  ins.Ref("EnemyRepopPoint", EnemyRepopPoint);
  ins.Ref("SettingPanel", SettingPanel);
  ins.Ref("CreditPanel", CreditPanel);
  ins.Ref("AskPanel", AskPanel);
  ins.Ref("Loading", Loading);
  ins.Ref("Canvas", Canvas);
  ins.Ref("Title", Title);
  ins.Ref("TitleText", TitleText);
  ins.Ref("SettingButton", SettingButton);
  ins.Ref("CreditButton", CreditButton);
  ins.Ref("PrivacyPolicyButton", PrivacyPolicyButton);
  ins.Ref("StartGroup", StartGroup);
  ins.Ref("ArrowGroup_R", ArrowGroup_R);
  ins.Ref("ArrowGroup_L", ArrowGroup_L);
  ins.Ref("ArrowGroup_B", ArrowGroup_B);
  ins.Ref("GameoverGroup", GameoverGroup);
  ins.Ref("ContinueGroup", ContinueGroup);
  ins.Ref("BPM120", BPM120);
  ins.Ref("BPM140", BPM140);
  ins.Ref("BPM180", BPM180);
  ins.Ref("EasyImage", EasyImage);
  ins.Ref("NormalImage", NormalImage);
  ins.Ref("HardImage", HardImage);
  ins.Ref("RightHandImage", RightHandImage);
  ins.Ref("LeftHandImage", LeftHandImage);
  ins.Ref("BothHandImage", BothHandImage);
  ins.Ref("BPM120obj", BPM120obj);
  ins.Ref("BPM140obj", BPM140obj);
  ins.Ref("BPM180obj", BPM180obj);
  ins.Ref("Easyobj", Easyobj);
  ins.Ref("Normalobj", Normalobj);
  ins.Ref("Hardobj", Hardobj);
  ins.Ref("m_Slider", m_Slider);
  ins.Ref("RewardTestImage", RewardTestImage);
  ins.Ref("LoadingImage", LoadingImage);
  ins.Ref("GuitarScript", GuitarScript);
  ins.Ref("HighScoreText", HighScoreText);
  ins.Ref("BPMText", BPMText);
  ins.Ref("TitleImage", TitleImage);
  ins.Ref("ZokiImage", ZokiImage);
  ins.Ref("GridImage", GridImage);

  // Cell 1 to 40. Standing on 24 while the guitar's HitFlag is 0 triggers the pickup.
  ins.Int("ZokiPosition", ZokiPosition);
  // Walkers removed by the guitar and still owed; the bar end summons that many, then clears the
  // count.
  ins.Int("VanishCount", VanishCount);
  // The tempo at which the guitar returns: a pickup at 130 BPM stores 150, and the bar end
  // compares for exact equality.
  ins.Int("GuitarGetBPM", GuitarGetBPM);
  // Ten entries of 0 or 1, indexed by kind - 1 without a bounds check.
  ins.IntArray("EnemyActive", EnemyActive);
  // Five walker counts by lane, not flags: when all lanes are busy, Attend puts another walker in
  // one of them.
  ins.IntArray("EnemyPositionActive", EnemyPositionActive);
  ins.Int("Difficulty", Difficulty);
  ins.Int("SavedDifficulty", SavedDifficulty);
  ins.Int("SavedBPM_Easy", SavedBPM_Easy);
  ins.Int("SavedBPM_Normal", SavedBPM_Normal);
  ins.Int("SavedBPM_Hard", SavedBPM_Hard);
  ins.Int("SetBPM", SetBPM);
  ins.Int("Control", Control);
  ins.Int("HighScore_Easy", HighScore_Easy);
  ins.Int("HighScore_Normal", HighScore_Normal);
  ins.Int("HighScore_Hard", HighScore_Hard);
  ins.Int("Lock140_Easy", Lock140_Easy);
  ins.Int("Lock180_Easy", Lock180_Easy);
  ins.Int("Lock140_Normal", Lock140_Normal);
  ins.Int("Lock180_Normal", Lock180_Normal);
  ins.Int("Lock140_Hard", Lock140_Hard);
  ins.Int("Lock180_Hard", Lock180_Hard);
  ins.Int("Lock_Easy", Lock_Easy);
  ins.Int("Lock_Normal", Lock_Normal);
  ins.Int("Lock_Hard", Lock_Hard);
  ins.Int("RewardNumber", RewardNumber);
  ins.Float("CurrentTime", CurrentTime);
  // Position in the bar in sixteenths: at 120 BPM, 0.5 seconds is one beat, hence 4.
  ins.Float("CurrentBeat", CurrentBeat);
  ins.Float("TotalBeat", TotalBeat);
  ins.Int("TotalBar", TotalBar);
  // 0 refuses the player's moves. Otherwise it is one more than the next step to handle, so 5
  // waits for step 4, and step 15 sets it back to 1.
  ins.Int("NowBeatFlag", NowBeatFlag);
  ins.Int("Score", Score);
  ins.Int("HighScore", HighScore);
  ins.Float("SavedVolume", SavedVolume);
  ins.Int("TitleCallFlag", TitleCallFlag);
  ins.Int("RetryFlag", RetryFlag);
  ins.Int("ZokiRFlag", ZokiRFlag);
  // Rises by 1 at each bar start. The bar end tests it for equality with whole numbers such as
  // 124, so a fractional tempo would match none of them.
  ins.Float("BPM", BPM);
  ins.Float("TitleTime", TitleTime);
  ins.Int("TitleBassFlag", TitleBassFlag);
  ins.Int("TitleHatFlag", TitleHatFlag);

  ins.Op("TitleClick", [this] { TitleClick(); });
  ins.Op("TweetFunction", [this] { TweetFunction(); });
  // TitleCall yields a routine, so it is handed to StartRoutine instead of just being called.
  ins.Op("TitleCall", [this] { StartRoutine(TitleCall()); });
  ins.Op("StartFunction", [this] { StartFunction(); });
  ins.Op("AnyFunc", [this] { AnyFunc(); });
  ins.Op("SpacePush", [this] { SpacePush(); });
  ins.Op("GameoverProcess", [this] { GameoverProcess(); });
  ins.Op("ShowResult_Easy", [this] { ShowResult_Easy(); });
  ins.Op("ShowResult_Normal", [this] { ShowResult_Normal(); });
  ins.Op("ShowResult_Hard", [this] { ShowResult_Hard(); });
  ins.Op("ScoreReset", [this] { ScoreReset(); });
  ins.Op("RetryButton", [this] { RetryButton(); });
  ins.Op("HighScoreMAX", [this] { HighScoreMAX(); });
  ins.Op("UpPush", [this] { UpPush(); });
  ins.Op("DownPush", [this] { DownPush(); });
  ins.Op("LeftPush", [this] { LeftPush(); });
  ins.Op("RightPush", [this] { RightPush(); });
  // With an empty board and no walker leaving, ten calls use up the ten kinds; the eleventh only
  // logs a warning.
  ins.Op("SummonEnemy", [this] { SummonEnemy(); });
  // The chosen lane is discarded here, but its count still goes up by one, which affects later
  // lane choices.
  ins.Op("Attend", [this] { Attend(); });
  ins.Op("RightHandPush", [this] { RightHandPush(); });
  ins.Op("LeftHandPush", [this] { LeftHandPush(); });
  ins.Op("BothHandPush", [this] { BothHandPush(); });
  ins.Op("LockCheck", [this] { LockCheck(); });
  ins.Op("BPM140SE", [this] { BPM140SE(); });
  ins.Op("BPM180SE", [this] { BPM180SE(); });
  ins.Op("EasyPush", [this] { EasyPush(); });
  ins.Op("NormalPush", [this] { NormalPush(); });
  ins.Op("HardPush", [this] { HardPush(); });
  ins.Op("BPM120Push", [this] { BPM120Push(); });
  ins.Op("BPM140Push", [this] { BPM140Push(); });
  ins.Op("BPM180Push", [this] { BPM180Push(); });
  ins.Op("RewardAsk", [this] { RewardAsk(); });
  ins.Op("RewardAskYes", [this] { RewardAskYes(); });
  ins.Op("RewardAskNo", [this] { RewardAskNo(); });
  ins.Op("SettingPushTrue", [this] { SettingPushTrue(); });
  ins.Op("SettingPushFalse", [this] { SettingPushFalse(); });
  ins.Op("CreditPushTrue", [this] { CreditPushTrue(); });
  ins.Op("CreditPushFalse", [this] { CreditPushFalse(); });
  ins.Op("TestVolume", [this] { TestVolume(); });
  ins.Op("PlayCymbal", [this] { PlayCymbal(); });
  ins.Op("Open_Voice", [this] { Open_Voice(); });
  ins.Op("TavrinButton", [this] { TavrinButton(); });
  ins.Op("BraskoButton", [this] { BraskoButton(); });
  ins.Op("ZokiButton", [this] { ZokiButton(); });
  ins.Op("URL_Tavrin", [this] { URL_Tavrin(); });
  ins.Op("URL_Sorvel", [this] { URL_Sorvel(); });
  ins.Op("URL_Fennic", [this] { URL_Fennic(); });
  ins.Op("URL_Lumdor", [this] { URL_Lumdor(); });
  ins.Op("URL_Orvane", [this] { URL_Orvane(); });
  ins.Op("URL_PrivacyPolicy", [this] { URL_PrivacyPolicy(); });
  ins.Op("RankingTrue", [this] { RankingTrue(); });
}

}  // namespace zoki
