/*
 * Plays adverts as a small state machine driven by timers. Load, Show and the close and watch
 * calls only change an advert's state and schedule timers; Tick passes the clock to the provider,
 * where RaiseDue takes the due timers in order and Raise moves the state on and calls the
 * handlers. An advert must be loaded, and the answer raised by a Tick, before Show has an effect.
 * The advert object and the SDK share one AdCore, and the SDK holds it weakly.
 */
#include "platform/ad_sdk/ad_sdk.hpp"

#include <algorithm>

#include "platform/log.hpp"

namespace zoki::ads {

// The state shared by an advert object and the SDK. TestAd owns it; timers and the SDK's lists
// hold weak pointers, so a dropped advert is simply skipped.
struct AdCore {
  struct Handler {
    std::function<void()> fn;
    Delivery delivery;
  };
  Kind kind;
  std::string unitId;
  std::atomic<State> state{State::Created};
  int width = 0;
  int height = 0;
  BannerPosition position = BannerPosition::Top;
  // Set when the reward is raised, so that a second Earned timer does nothing.
  bool earned = false;
  // Set by CloseShown while the state is still Shown, until the Closed timer is raised.
  bool closing = false;
  double shownAt = 0.0;
  std::vector<Handler> closed;
  std::vector<Handler> failed;
  std::vector<Handler> rewarded;
};

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Interstitial: return "interstitial";
    case Kind::Rewarded: return "rewarded";
    case Kind::Banner: return "banner";
  }
  return "?";
}

const char* StateName(State state) {
  switch (state) {
    case State::Created: return "created";
    case State::Requested: return "requested";
    case State::Loaded: return "loaded";
    case State::FailedToLoad: return "failed";
    case State::Shown: return "shown";
    case State::Closed: return "closed";
    case State::Destroyed: return "destroyed";
  }
  return "?";
}

// ---- TestAd ----

// An advert object of the test provider. The SDK clears `sdk_` when it goes, so an advert object
// that outlives it does nothing.
class TestAd final : public Ad {
 public:
  TestAd(std::shared_ptr<AdSdk*> sdk, std::shared_ptr<AdCore> core) : sdk_(std::move(sdk)), core_(std::move(core)) {}
  ~TestAd() override {
    if (core_->state != State::Destroyed) TestAd::Destroy();
  }
  TestAd(const TestAd&) = delete;
  TestAd& operator=(const TestAd&) = delete;

  Kind kind() const override { return core_->kind; }
  const std::string& unitId() const override { return core_->unitId; }
  State state() const override { return core_->state; }
  bool IsLoaded() const override { return core_->state == State::Loaded; }
  void Load(const AdRequest& request) override;
  void Show() override;
  void Destroy() override;
  void OnClosed(Handler h, Delivery d) override { core_->closed.push_back({std::move(h), d}); }
  void OnFailedToLoad(Handler h, Delivery d) override { core_->failed.push_back({std::move(h), d}); }
  void OnUserEarnedReward(Handler h, Delivery d) override { core_->rewarded.push_back({std::move(h), d}); }

 private:
  std::shared_ptr<AdSdk*> sdk_;
  std::shared_ptr<AdCore> core_;
};

// Ignored while a request is pending, the advert is ready or on screen, or after Destroy, so
// repeated calls do not stack up timers.
void TestAd::Load(const AdRequest&) {
  if (!*sdk_) return;
  AdSdk& s = **sdk_;
  if (!s.config_.enabled) return;  // adverts switched off: nothing is requested
  const State st = core_->state;
  if (st == State::Requested || st == State::Loaded || st == State::Shown || st == State::Destroyed) return;
  core_->state = State::Requested;
  switch (s.fill_) {
    case Fill::Ready: s.Schedule(s.now_ + s.config_.delay, core_, AdSdk::Timer::LoadAnswer, true); break;
    case Fill::Slow: s.Schedule(s.now_ + s.slowDelay_, core_, AdSdk::Timer::LoadAnswer, true); break;
    case Fill::Fail: s.Schedule(s.now_ + s.config_.delay, core_, AdSdk::Timer::LoadAnswer, false); break;
    // No timer is made, so the advert stays Requested, and a later Load on it is ignored even if
    // the fill has changed since.
    case Fill::Never: break;
  }
}

// Needs a loaded advert that is not a banner; banners go on screen by themselves in Raise. An
// interstitial gets no timer here and stays up until CloseShown or Destroy.
void TestAd::Show() {
  if (!*sdk_) return;
  AdSdk& s = **sdk_;
  if (core_->state != State::Loaded || core_->kind == Kind::Banner) return;
  if (auto other = s.shown_.lock(); other && other->state == State::Shown) return;  // one at a time
  core_->state = State::Shown;
  core_->shownAt = s.now_;
  s.shown_ = core_;
  if (s.presenter_) s.presenter_->Present({core_->kind, core_->unitId});
  if (core_->kind == Kind::Rewarded) {
    s.Schedule(s.now_ + s.config_.countdown, core_, AdSdk::Timer::Earned, true);
    if (s.presenter_) s.presenter_->Countdown(s.config_.countdown, false);
  }
}

// Removes the advert's pending timers, so no event follows. Destroying an advert on screen
// dismisses it without raising its closed handlers.
void TestAd::Destroy() {
  if (!*sdk_) {
    core_->state = State::Destroyed;
    return;
  }
  AdSdk& s = **sdk_;
  const bool onScreen = core_->state == State::Shown;
  core_->state = State::Destroyed;
  const AdCore* self = core_.get();
  s.timers_.erase(std::remove_if(s.timers_.begin(), s.timers_.end(),
                                 [self](const AdSdk::Timer& t) { return t.ad.lock().get() == self; }),
                  s.timers_.end());
  if (onScreen && s.presenter_) s.presenter_->Dismiss(core_->kind);
}

// ---- AdSdk ----

AdSdk::AdSdk(ProviderConfig config, TaskRunner& tasks) : config_(config), tasks_(tasks) {
#ifndef ZOKI_NO_THREADS
  // Started in the constructor's body, when every member the loop uses has been built.
  provider_ = std::thread([this] { ProviderLoop(); });
#endif
}

// The order matters. With the presenter cleared first, dropping the banner calls nothing on it;
// the banner goes while self_ still points here, so its timers are removed; clearing self_ then
// makes surviving adverts inert. The thread is joined before the members it uses are destroyed.
AdSdk::~AdSdk() {
  presenter_ = nullptr;
  banner_.reset();
  *self_ = nullptr;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (provider_.joinable()) provider_.join();
}

void AdSdk::Initialize(std::function<void()> onComplete) {
  // Asking again (a later scene load does) answers again, once more, like a real SDK.
  onInitialized_ = std::move(onComplete);
  // Due at once, but raised only by the next Tick; the callback then runs wherever Raise runs, not
  // through the task runner.
  Schedule(now_, {}, Timer::Initialized, true);
}

std::unique_ptr<Ad> AdSdk::Create(Kind kind, std::string unitId, int w, int h, BannerPosition pos) {
  auto core = std::make_shared<AdCore>();
  core->kind = kind;
  core->unitId = std::move(unitId);
  core->width = w;
  core->height = h;
  core->position = pos;
  // Entries of adverts that are gone are dropped at each creation, which keeps the list from
  // growing.
  ads_.erase(std::remove_if(ads_.begin(), ads_.end(), [](const std::weak_ptr<AdCore>& a) { return a.expired(); }),
             ads_.end());
  ads_.push_back(core);
  return std::make_unique<TestAd>(self_, std::move(core));
}

std::unique_ptr<Ad> AdSdk::CreateInterstitial(std::string unitId) { return Create(Kind::Interstitial, std::move(unitId), 0, 0, BannerPosition::Top); }
std::unique_ptr<Ad> AdSdk::CreateRewarded(std::string unitId) { return Create(Kind::Rewarded, std::move(unitId), 0, 0, BannerPosition::Top); }
Ad& AdSdk::CreateBanner(std::string unitId, int width, int height, BannerPosition position) {
  // Replaces and destroys the previous banner, so a reference returned earlier is no longer valid.
  banner_ = Create(Kind::Banner, std::move(unitId), width, height, position);
  return *banner_;
}

void AdSdk::Schedule(double due, std::weak_ptr<AdCore> ad, Timer::What what, bool success) {
  // The running number breaks ties: timers with equal due times are raised in the order they were
  // scheduled.
  timers_.push_back({due, order_++, std::move(ad), what, success});
}

// Requests already answered by a timer keep their delay and outcome, because Load stored both.
void AdSdk::SetFill(Fill fill, double seconds) {
  fill_ = fill;
  slowDelay_ = seconds;
}

bool AdSdk::CloseShown() {
  auto core = shown_.lock();
  if (!core || core->state != State::Shown || core->closing) return false;
  core->closing = true;
  const AdCore* self = core.get();
  // Closing before the end earns nothing: the pending reward goes.
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [self](const Timer& t) { return t.what == Timer::Earned && t.ad.lock().get() == self; }),
                timers_.end());
  if (presenter_) presenter_->Dismiss(core->kind);
  // The state stays Shown until this timer is raised, but shown_ is released now, so another
  // advert may be shown before then.
  Schedule(now_, core, Timer::Closed, true);
  shown_.reset();
  return true;
}

// Swaps the countdown's timer for one due now. The advert stays on screen afterwards and still has
// to be closed.
bool AdSdk::WatchShownToEnd() {
  auto core = shown_.lock();
  if (!core || core->state != State::Shown || core->kind != Kind::Rewarded || core->earned) return false;
  const AdCore* self = core.get();
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [self](const Timer& t) { return t.what == Timer::Earned && t.ad.lock().get() == self; }),
                timers_.end());
  Schedule(now_, core, Timer::Earned, true);
  return true;
}

std::vector<AdInfo> AdSdk::Adverts() const {
  std::vector<AdInfo> out;
  for (const auto& weak : ads_) {
    if (auto a = weak.lock()) out.push_back({a->kind, a->unitId, a->state.load()});
  }
  return out;
}

void AdSdk::Tick(double now) {
  // The clock never runs backwards: an earlier `now` counts as the last one.
  const double target = std::max(now, now_);
  // The provider is idle between ticks, so the frame thread may look at its timers: with none
  // due there is nothing to hand over, and most frames cost no thread switch.
  const bool due = std::any_of(timers_.begin(), timers_.end(), [target](const Timer& t) { return t.due <= target + 1e-9; });
  if (due && !provider_.joinable()) {
    // A build without threads: the provider's steps run here, in the same order.
    RaiseDue(target);
  } else if (due) {
    // Waiting releases the mutex, which lets the provider take it. It clears work_ when done, so
    // both threads never touch the timers at once.
    std::unique_lock lock(mutex_);
    target_ = target;
    work_ = true;
    wake_.notify_one();
    done_.wait(lock, [this] { return !work_; });
  }
  // Moved on only after the events, so a timer scheduled by a handler inside them counts from the
  // previous tick's time.
  now_ = target;
  if (presenter_) {
    if (auto core = shown_.lock(); core && core->kind == Kind::Rewarded && core->state == State::Shown) {
      // Shown at 12 with a countdown of 5, at time 14 this reports 3 seconds left; it stops at 0.
      presenter_->Countdown(std::max(0.0, core->shownAt + config_.countdown - now_), core->earned);
    }
  }
}

void AdSdk::ProviderLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return work_ || stopping_; });
    if (stopping_) return;
    // The frame thread waits while the provider works: the state below is the provider's now.
    RaiseDue(target_);
    work_ = false;
    done_.notify_all();
  }
}

void AdSdk::RaiseDue(double target) {
  for (;;) {
    // Searched afresh each pass, because a handler may add or remove timers; a new one that is
    // already due is raised in the same call.
    auto next = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    // The small slack absorbs rounding: 0.1 + 0.2 comes out just above 0.3, yet is due at 0.3.
    if (next == timers_.end() || next->due > target + 1e-9) break;
    // Copied and erased before raising, since a handler that changes timers_ would invalidate the
    // iterator.
    const Timer t = *next;
    timers_.erase(next);
    Raise(t);
  }
}

void AdSdk::Raise(const Timer& t) {
  auto fire = [this](const std::vector<AdCore::Handler>& handlers) {
    // Iterates over a copy, so a handler may register another without disturbing the loop.
    const auto copy = handlers;
    for (const auto& h : copy) {
      if (!h.fn) continue;
      if (h.delivery == Delivery::ProviderThread) {
        h.fn();
      } else {
        tasks_.Reply(h.fn);
      }
    }
  };
  // Handled before the advert is looked up, because this timer carries none and would be dropped
  // below.
  if (t.what == Timer::Initialized) {
    initialized_ = true;
    if (onInitialized_) onInitialized_();
    return;
  }
  auto core = t.ad.lock();
  if (!core || core->state == State::Destroyed) return;
  switch (t.what) {
    case Timer::LoadAnswer:
      if (core->state != State::Requested) return;
      if (!t.success) {
        core->state = State::FailedToLoad;
        fire(core->failed);
        return;
      }
      // Success calls no handler: callers find out through IsLoaded or state.
      core->state = State::Loaded;
      if (core->kind == Kind::Banner) {
        // A banner shows itself once it has loaded.
        core->state = State::Shown;
        Presentation p{core->kind, core->unitId, core->width, core->height, core->position};
        // Presenting is left to the task runner. The reply holds self_ and its own copy of p, so
        // it does nothing if the SDK has gone by then.
        tasks_.Reply([self = self_, p] {
          if (*self && (*self)->presenter_) (*self)->presenter_->Present(p);
        });
      }
      return;
    case Timer::Earned:
      if (core->state != State::Shown || core->earned) return;
      core->earned = true;
      fire(core->rewarded);
      return;
    case Timer::Closed:
      core->state = State::Closed;
      fire(core->closed);
      return;
    case Timer::Initialized:
      return;
  }
}

}  // namespace zoki::ads
