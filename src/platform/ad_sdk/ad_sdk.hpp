// The test advert provider behind the advert SDK interface (ad_service.hpp): it needs no network,
// answers each request after a set delay (or fails, or never fills), and shows its adverts in the
// game window through a presenter.
//
// Threads: the provider runs on a thread of its own and raises events there, as a real SDK does.
// It moves only when the frame loop calls Tick(now), before the frame: the frame thread hands it
// the clock and waits until it has raised what fell due, so a headless run plays the same every
// time. A handler registered for the frame thread is handed over as a task-runner reply and runs
// at the frame's first step, with the other background results; one registered for the provider
// thread must only set flags. A build without threads (ZOKI_NO_THREADS: the browser) runs the
// provider's steps inside Tick, in the same order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ad_sdk/ad_service.hpp"
#include "platform/tasks.hpp"

namespace zoki::ads {

/// How the test provider answers the requests made from now on.
enum class Fill { Ready, Slow, Never, Fail };

struct ProviderConfig {
  bool enabled = true;       // false: nothing is requested or shown
  double delay = 0.5;        // seconds until a request is answered
  double countdown = 5.0;    // seconds a rewarded advert runs before the reward is earned
};

struct AdCore;

/// What the presenter is told to put on screen or take away.
struct Presentation {
  Kind kind;
  std::string unitId;
  int bannerWidth = 0;
  int bannerHeight = 0;
  BannerPosition position = BannerPosition::Top;
};

class AdPresenter {
 public:
  virtual ~AdPresenter() = default;
  virtual void Present(const Presentation& p) = 0;
  /// Rewarded adverts: seconds left before the reward, and whether it has been earned.
  virtual void Countdown(double secondsLeft, bool earned) = 0;
  virtual void Dismiss(Kind kind) = 0;
};

/// One line of the advert list: kind, unit and state.
struct AdInfo {
  Kind kind;
  std::string unitId;
  State state;
};

class AdSdk final : public AdService {
 public:
  /// Frame-thread handlers are handed to the frame thread through `tasks`.
  AdSdk(ProviderConfig config, TaskRunner& tasks);
  ~AdSdk() override;
  AdSdk(const AdSdk&) = delete;
  AdSdk& operator=(const AdSdk&) = delete;

  bool enabled() const override { return config_.enabled; }
  const ProviderConfig& config() const { return config_; }

  void Initialize(std::function<void()> onComplete) override;
  std::unique_ptr<Ad> CreateInterstitial(std::string unitId) override;
  std::unique_ptr<Ad> CreateRewarded(std::string unitId) override;
  Ad& CreateBanner(std::string unitId, int width, int height, BannerPosition position) override;

  /// Frame thread: advances the provider to `now`; due answers, countdowns and closes raise their
  /// events on the provider thread, and frame-thread handlers go to the task runner's replies.
  void Tick(double now);

  // The player's hand (the overlay's close button, or the headless driver).
  /// Closes the advert on screen; its closed event comes with the next Tick. False if none shows.
  bool CloseShown();
  /// Lets the rewarded advert on screen run to its end, so the reward is earned at the next Tick.
  bool WatchShownToEnd();

  /// How requests made from now on are answered; `seconds` is the delay of Slow.
  void SetFill(Fill fill, double seconds = 0.0);
  void SetPresenter(AdPresenter* presenter) { presenter_ = presenter; }
  /// Every live advert object, oldest first.
  std::vector<AdInfo> Adverts() const;
  bool initialized() const { return initialized_; }

 private:
  friend class TestAd;
  struct Timer {
    double due;
    std::uint64_t order;
    std::weak_ptr<AdCore> ad;
    enum What { LoadAnswer, Earned, Closed, Initialized } what;
    bool success;
  };

  std::unique_ptr<Ad> Create(Kind kind, std::string unitId, int w, int h, BannerPosition pos);
  void Schedule(double due, std::weak_ptr<AdCore> ad, Timer::What what, bool success);
  void Raise(const Timer& t);  // provider thread
  /// Raises every timer due by `target`, earliest first (provider thread, or inside Tick).
  void RaiseDue(double target);
  void ProviderLoop();

  ProviderConfig config_;
  TaskRunner& tasks_;
  AdPresenter* presenter_ = nullptr;
  Fill fill_ = Fill::Ready;
  double slowDelay_ = 0.0;
  double now_ = 0.0;
  std::uint64_t order_ = 0;
  std::vector<Timer> timers_;
  std::vector<std::weak_ptr<AdCore>> ads_;
  std::weak_ptr<AdCore> shown_;
  std::function<void()> onInitialized_;
  std::unique_ptr<Ad> banner_;
  std::shared_ptr<AdSdk*> self_ = std::make_shared<AdSdk*>(this);
  std::atomic<bool> initialized_{false};

  // The provider thread and the hand-over with the frame thread.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  bool work_ = false;
  bool stopping_ = false;
  double target_ = 0.0;
  std::thread provider_;
};

}  // namespace zoki::ads
