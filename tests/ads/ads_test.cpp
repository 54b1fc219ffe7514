// Adverts with the test provider: the interstitial of the game over, the rewarded unlock, the
// banner and the advert-menu button, and the SDK's threads and events.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ads/disable_button.hpp"
#include "ads/interstitial_advert.hpp"
#include "ads/rewarded_advert.hpp"
#include "game/game_manager.hpp"
#include "platform/ad_sdk/scene_presenter.hpp"
#include "game_services.hpp"
#include "platform/storage/pref_store.hpp"
#include "scenes/game_scene.hpp"
#include "scenes/scenes.hpp"

namespace zoki {
namespace {

// The provider alone, with the task replies run after each tick as the frame does.
struct Provider {
  // `tasks` is declared before `sdk`, so it exists when the constructor hands it over and is
  // destroyed after it.
  explicit Provider(ads::ProviderConfig config) : sdk(config, tasks) {}
  // Time is passed in, so no test waits for a real clock. Running the replies here makes
  // frame-thread handlers run on the thread that calls Tick.
  void Tick(double now) {
    sdk.Tick(now);
    tasks.RunReplies();
  }
  InlineTaskRunner tasks;
  ads::AdSdk sdk;
};
TEST(AdSdkTest, RequestsAreAnsweredAfterTheDelayAsTheFillModeSays) {
  Provider provider({true, 0.5, 5.0});
  ads::AdSdk& sdk = provider.sdk;
  auto ready = sdk.CreateInterstitial("unit-a");
  ready->Load({});
  // The fill mode counts as it stood when an advert was requested: "unit-a" still loads at 0.5
  // although the mode changes three times after its Load.
  sdk.SetFill(ads::Fill::Never);
  auto never = sdk.CreateInterstitial("unit-b");
  never->Load({});
  sdk.SetFill(ads::Fill::Fail);
  auto fail = sdk.CreateRewarded("unit-c");
  int failures = 0;
  fail->OnFailedToLoad([&failures] { ++failures; }, ads::Delivery::FrameThread);
  fail->Load({});
  // The delay given with Slow replaces the configured one: at 0.5 this advert is still pending,
  // and by 2.0 it is there.
  sdk.SetFill(ads::Fill::Slow, 2.0);
  auto slow = sdk.CreateRewarded("unit-d");
  slow->Load({});

  provider.Tick(0.49);
  EXPECT_EQ(ready->state(), ads::State::Requested);
  provider.Tick(0.5);
  EXPECT_TRUE(ready->IsLoaded());
  EXPECT_EQ(fail->state(), ads::State::FailedToLoad);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(slow->state(), ads::State::Requested);
  provider.Tick(2.0);
  EXPECT_TRUE(slow->IsLoaded());
  // Long past both delays, a request under Never is neither filled nor failed; it just stays open.
  provider.Tick(100.0);
  EXPECT_EQ(never->state(), ads::State::Requested);
  ASSERT_EQ(sdk.Adverts().size(), 4u);
  never.reset();
  EXPECT_EQ(sdk.Adverts().size(), 3u);  // only live advert objects are listed
}

TEST(AdSdkTest, EventsComeFromTheProviderThreadAndFrameHandlersRunOnTheFrameThread) {
  Provider provider({true, 0.1, 1.0});
  ads::AdSdk& sdk = provider.sdk;
  auto ad = sdk.CreateRewarded("unit");
  const std::thread::id frame = std::this_thread::get_id();
  std::atomic<bool> earnedOnProvider{false};
  bool closedOnFrame = false;
  // The flag is atomic because this handler writes it from another thread. The one for the closed
  // event runs on the test's own thread and needs only a plain bool.
  ad->OnUserEarnedReward([&] { earnedOnProvider = std::this_thread::get_id() != frame; }, ads::Delivery::ProviderThread);
  ad->OnClosed([&] { closedOnFrame = std::this_thread::get_id() == frame; }, ads::Delivery::FrameThread);
  ad->Load({});
  provider.Tick(0.1);
  ad->Show();
  EXPECT_EQ(ad->state(), ads::State::Shown);
  // Shown at 0.1 with a countdown of 1.0, the advert has earned its reward by 1.2. The flag is
  // read straight after, so the provider's handler must have run when Tick returns.
  provider.Tick(1.2);  // the countdown has run
  EXPECT_TRUE(earnedOnProvider);
  EXPECT_TRUE(sdk.CloseShown());
  EXPECT_FALSE(closedOnFrame);  // the closed event comes with the next tick
  provider.Tick(1.3);
  EXPECT_TRUE(closedOnFrame);
  EXPECT_EQ(ad->state(), ads::State::Closed);
}

TEST(AdSdkTest, ClosingARewardedAdvertEarlyEarnsNothingAndWatchingToTheEndEarns) {
  Provider provider({true, 0.0, 5.0});
  ads::AdSdk& sdk = provider.sdk;
  for (bool watch : {false, true}) {
    auto ad = sdk.CreateRewarded("unit");
    int earned = 0;
    ad->OnUserEarnedReward([&earned] { ++earned; }, ads::Delivery::ProviderThread);
    ad->Load({});
    provider.Tick(1.0);
    ad->Show();
    // Both rounds close at about 0.1 s of a 5 s countdown; only the jump to the end separates
    // them.
    if (watch) {
      EXPECT_TRUE(sdk.WatchShownToEnd());
    }
    provider.Tick(1.1);
    sdk.CloseShown();
    // Runs far past the countdown, so a reward that came late, after the early close, would still
    // be counted.
    provider.Tick(20.0);
    EXPECT_EQ(earned, watch ? 1 : 0);
  }
}

TEST(AdSdkTest, SwitchedOffNothingIsRequested) {
  Provider provider({false, 0.5, 5.0});
  ads::AdSdk& sdk = provider.sdk;
  auto ad = sdk.CreateInterstitial("unit");
  ad->Load({});
  provider.Tick(10.0);
  // Created, not Requested: Load itself does nothing while adverts are off, however much time
  // passes.
  EXPECT_EQ(ad->state(), ads::State::Created);
}

// The game with adverts.
class AdsTest : public ::testing::Test {
 protected:
  // The SDK posts to the task runner of the same null services that the engine gets. The members
  // are declared in dependency order, so the presenter, which refers to both `engine` and `sdk`,
  // is built last and destroyed first.
  AdsTest() : sdk({true, 0.5, 5.0}, services.null.tasks()), presenter(engine, sdk) {
    sdk.SetPresenter(&presenter);
    services.Install(engine, prefs, &sdk);
    services.onCue = [this](std::int32_t n, float) { cues.push_back(n); };
    RegisterScenes(engine, settings);
  }
  void Load() { ASSERT_TRUE(engine.LoadSceneNow(kGameSceneName)); }
  // The SDK ticks before the engine within each step, so what it reports can take effect in that
  // same frame. At the default step 20 frames make one second, enough for the 0.5 s load delay.
  void Frames(int n, float dt = 0.05f) {
    for (int i = 0; i < n; ++i) {
      now += static_cast<double>(dt);
      sdk.Tick(now);
      engine.RunFrame(dt);
    }
  }
  GameManager& gm() { return *engine.activeScene()->Find("GameManager")->GetComponent<GameManager>(); }
  GameObject& Obj(const char* n) { return *engine.activeScene()->Find(n); }
  InterstitialAdTest& interstitial() { return *gm().InterstitialAdTestScript; }
  RewardAdTest& reward() { return *gm().RewardAdTestScript; }
  /// A game over on Normal that takes the advert path.
  void GameOverWithAdvert() {
    // Puts an enemy exactly on the player so that they collide, and fixes the coming random draws
    // so that each run takes the same branch.
    GameObject& foe = engine.activeScene()->CreateObject("foe");
    foe.SetTag("Enemy");
    foe.AddComponent<Collider2D>().width = 0.8f;
    foe.SetPosition(Obj("Zoki").position());
    gm().NowBeatFlag = 2;
    engine.random.Force({20, 51});
    Frames(21);  // the fall and one second
  }

  fixtures::GameServices services;
  Engine engine;
  PrefStore prefs;
  ads::AdSdk sdk;
  ads::ScenePresenter presenter;
  GameSettings settings;
  std::vector<std::int32_t> cues;
  double now = 0.0;
};

TEST_F(AdsTest, AGameOverOnTheAdvertPathShowsTheInterstitialThenTheResult) {
  Load();
  Frames(20);  // the advert has loaded
  GameOverWithAdvert();
  EXPECT_TRUE(Obj("Loading").activeSelf());
  EXPECT_EQ(gm().LoadingImage->sprite->name, "Loading2");
  // The interstitial is the first advert in the list. A retry count of 0 below means that the
  // first attempt showed it.
  EXPECT_EQ(sdk.Adverts()[0].state, ads::State::Shown);
  EXPECT_EQ(interstitial().reShowCount, 0);
  EXPECT_NE(engine.activeScene()->Find("AdOverlay"), nullptr);
  EXPECT_FALSE(Obj("GameoverGroup").activeSelf());
  ASSERT_TRUE(sdk.CloseShown());
  // Closing only queues the event; this frame's tick delivers it, and the result replaces the
  // cover.
  Frames(1);
  EXPECT_FALSE(Obj("Loading").activeSelf());
  EXPECT_TRUE(Obj("GameoverGroup").activeSelf());
  // The test where no advert ever comes expects the same 121: the saved score does not depend on
  // the advert.
  EXPECT_EQ(prefs.GetInt("HighScore_Normal", 0), 121);
  EXPECT_EQ(interstitial().interstitialAd->state(), ads::State::Destroyed);
  EXPECT_EQ(engine.activeScene()->Find("AdOverlay"), nullptr);
}

TEST_F(AdsTest, AnAdvertThatBecomesReadyDuringTheRetriesIsShownThen) {
  sdk.SetFill(ads::Fill::Slow, 3.0);
  Load();
  GameOverWithAdvert();  // at about 1 s: not loaded yet
  EXPECT_GT(interstitial().reShowCount, 0);
  // 50 frames add 2.5 s to the 1.05 s already run, which passes the 3 s at which the slow advert
  // arrives. The retry count returns to 0 once it is shown.
  Frames(50);
  EXPECT_EQ(interstitial().reShowCount, 0);
  EXPECT_EQ(interstitial().interstitialAd->state(), ads::State::Shown);
}

TEST_F(AdsTest, AnAdvertThatNeverComesGivesUpAfterAHundredRetriesAndShowsTheResult) {
  sdk.SetFill(ads::Fill::Never);
  Load();
  GameOverWithAdvert();
  EXPECT_TRUE(Obj("Loading").activeSelf());
  Frames(190);  // 9.5 s of retries: still waiting
  EXPECT_TRUE(Obj("Loading").activeSelf());
  // Reaches 10.5 s of waiting. With the check at 9.5 s this brackets the point where the retries
  // run out, so changing their number or spacing can break the test.
  Frames(20);
  EXPECT_EQ(interstitial().reShowCount, 0);
  EXPECT_FALSE(Obj("Loading").activeSelf());
  EXPECT_TRUE(Obj("GameoverGroup").activeSelf());
  EXPECT_EQ(prefs.GetInt("HighScore_Normal", 0), 121);
}

TEST_F(AdsTest, AcceptingARewardedOfferThatPaysOutUnlocksSelectsAndSavesTheChoice) {
  prefs.SetInt("HighScore_Normal", 200);  // 180 on Normal becomes unlockable
  Load();
  Frames(20);
  // A lock value of 1 means that the choice may be unlocked by an advert; the grant below raises
  // it to 2.
  EXPECT_EQ(gm().Lock180_Normal, 1);
  gm().BPM180Push();
  EXPECT_EQ(gm().RewardNumber, 6);
  EXPECT_TRUE(Obj("AskPanel").activeSelf());
  engine.random.Force({50});
  cues.clear();
  // Accepting moves the wanted choice from RewardNumber, which falls back to 0, to
  // PushedButtonNumber, where it waits for the advert's outcome.
  gm().RewardAskYes();
  EXPECT_TRUE(cues.empty());
  EXPECT_EQ(gm().RewardNumber, 0);
  EXPECT_FALSE(Obj("AskPanel").activeSelf());
  EXPECT_EQ(gm().LoadingImage->sprite->name, "Loading1");
  EXPECT_EQ(reward().PushedButtonNumber, 6);
  EXPECT_EQ(reward().rewardedAd->state(), ads::State::Shown);
  ASSERT_TRUE(sdk.WatchShownToEnd());
  // Lets the reward event arrive before the advert closes; the unlock is checked only after both
  // have come.
  Frames(1);
  ASSERT_TRUE(sdk.CloseShown());
  // Forced before the frames in which the unlock happens, as the voice is drawn there.
  engine.random.Force({2});  // the unlock voice
  Frames(2);
  EXPECT_EQ(gm().Lock180_Normal, 2);
  // The unlocked speed is also selected: tempo and starting score become 180, its button turns
  // fully opaque and the former choice, 120, is dimmed to alpha 127.
  EXPECT_EQ(gm().BPM, 180.0f);
  EXPECT_EQ(gm().Score, 180);
  EXPECT_EQ(gm().BPM180->color, Color32(255, 255, 255, 255));
  EXPECT_EQ(gm().BPM120->color.a, Color32(0, 0, 0, 127).a);
  EXPECT_EQ(std::count(cues.begin(), cues.end(), 11), 1);
  EXPECT_FALSE(Obj("Loading").activeSelf());
  // Both flags must be down again, or the next advert would start with the outcome of this one.
  EXPECT_FALSE(reward().flags->isReward);
  EXPECT_FALSE(reward().flags->isClose);
  EXPECT_EQ(reward().rewardedAd->state(), ads::State::Requested);  // the next one is on its way
  // Persisted at once: a new store read from the same file would see it. The in-memory store
  // holds what a save wrote.
  EXPECT_EQ(prefs.GetInt("Lock180_Normal", 0), 2);
  EXPECT_EQ(prefs.GetInt("SavedBPM_Normal", 0), 180);
}

TEST_F(AdsTest, ClosingEarlyGrantsNothing) {
  prefs.SetInt("HighScore_Normal", 150);
  Load();
  Frames(20);
  gm().HardPush();  // Hard is unlockable by the Normal score
  EXPECT_EQ(gm().RewardNumber, 2);
  engine.random.Force({70});
  gm().RewardAskYes();
  // Half a second into a countdown of 5 s, so closing now comes before the reward. The lock stays
  // at 1 and the difficulty as it was.
  Frames(10);
  ASSERT_TRUE(sdk.CloseShown());
  Frames(2);
  EXPECT_EQ(gm().Lock_Hard, 1);
  EXPECT_EQ(gm().Difficulty, 1);
  EXPECT_FALSE(Obj("Loading").activeSelf());
}

TEST_F(AdsTest, NoRewardedAdvertReadyTheCoverGoesAfterABoundedWaitWithARefusal) {
  sdk.SetFill(ads::Fill::Never);
  Load();
  gm().TitleCallFlag = 1;  // no title rhythm
  // Set directly, which skips the button and the question panel; RewardAskYes needs only this
  // number.
  gm().RewardNumber = 1;
  gm().RewardAskYes();
  EXPECT_TRUE(Obj("Loading").activeSelf());
  EXPECT_EQ(reward().PushedButtonNumber, 1);
  // Cleared after accepting, so the list compared below holds only what sounds during the wait and
  // at its end.
  cues.clear();
  Frames(190);
  EXPECT_TRUE(Obj("Loading").activeSelf());
  Frames(20);
  EXPECT_FALSE(Obj("Loading").activeSelf());
  EXPECT_EQ(cues, std::vector<std::int32_t>{19});
  EXPECT_EQ(gm().Lock_Easy, 1);
}

TEST_F(AdsTest, ARewardedAdvertThatFailsToLoadSoundsTheCymbal) {
  sdk.SetFill(ads::Fill::Fail);
  Load();
  gm().TitleCallFlag = 1;
  cues.clear();
  Frames(20);
  // Exactly one cue: the interstitial is requested under the same failing mode, yet its failure
  // must stay silent.
  EXPECT_EQ(cues, std::vector<std::int32_t>{18});
}

TEST_F(AdsTest, TheTitleBannerShowsAndTheAdvertMenuButtonToggles) {
  Load();
  Frames(20);
  EXPECT_NE(engine.activeScene()->Find("AdBanner"), nullptr);
  GameObject& noAds = Obj("disableAdsButton");
  DisableButton& toggle = *Obj("AdMenuButton").GetComponent<DisableButton>();
  EXPECT_FALSE(noAds.activeSelf());
  EXPECT_FALSE(toggle.check);
  // The first call shows the button and the second hides it again, so `check` ends where it began.
  toggle.MenuOpen();
  EXPECT_TRUE(noAds.activeSelf());
  toggle.MenuOpen();
  EXPECT_FALSE(noAds.activeSelf());
  EXPECT_FALSE(toggle.check);
}

}  // namespace
}  // namespace zoki
