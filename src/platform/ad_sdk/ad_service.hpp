// The mobile advert SDK as the game uses it: interstitial, rewarded and banner adverts for a unit
// identifier, loaded with a default request, shown, closed and destroyed, with the events such an
// SDK raises. Behind it stand the test provider (AdSdk, ad_sdk.hpp), which needs no network, and
// NullAdverts, for runs without adverts; a real SDK's binding would stand beside them.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace zoki::ads {

enum class Kind { Interstitial, Rewarded, Banner };
enum class State { Created, Requested, Loaded, FailedToLoad, Shown, Closed, Destroyed };
const char* KindName(Kind kind);
const char* StateName(State state);

/// A default request: no keywords, test devices or extras.
struct AdRequest {};

/// Where a handler runs: on the SDK's own thread (it must then only set flags), or handed over to
/// the frame thread.
enum class Delivery { ProviderThread, FrameThread };

enum class BannerPosition { Top, Bottom };

/// One advert object. Owned by whoever created it; its handlers die with it.
class Ad {
 public:
  virtual ~Ad() = default;

  virtual Kind kind() const = 0;
  virtual const std::string& unitId() const = 0;
  virtual State state() const = 0;

  virtual void Load(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  /// Shows a loaded advert; anything else is ignored.
  virtual void Show() = 0;
  virtual void Destroy() = 0;

  using Handler = std::function<void()>;
  virtual void OnClosed(Handler h, Delivery d) = 0;
  virtual void OnFailedToLoad(Handler h, Delivery d) = 0;
  virtual void OnUserEarnedReward(Handler h, Delivery d) = 0;
};

class AdService {
 public:
  virtual ~AdService() = default;

  /// False: adverts are switched off, and nothing is requested or shown.
  virtual bool enabled() const = 0;
  /// Starts the SDK; the callback comes on the SDK's thread once it is up.
  virtual void Initialize(std::function<void()> onComplete) = 0;
  virtual std::unique_ptr<Ad> CreateInterstitial(std::string unitId) = 0;
  virtual std::unique_ptr<Ad> CreateRewarded(std::string unitId) = 0;
  /// Banner views belong to the SDK and stay up once loaded; a new one replaces the last.
  virtual Ad& CreateBanner(std::string unitId, int width, int height, BannerPosition position) = 0;
};

/// No adverts: switched off, and its advert objects never load.
class NullAdverts final : public AdService {
 public:
  bool enabled() const override { return false; }
  void Initialize(std::function<void()>) override {}
  std::unique_ptr<Ad> CreateInterstitial(std::string unitId) override { return Make(Kind::Interstitial, std::move(unitId)); }
  std::unique_ptr<Ad> CreateRewarded(std::string unitId) override { return Make(Kind::Rewarded, std::move(unitId)); }
  Ad& CreateBanner(std::string unitId, int, int, BannerPosition) override {
    banner_ = Make(Kind::Banner, std::move(unitId));
    return *banner_;
  }

 private:
  class Inert final : public Ad {
   public:
    Inert(Kind kind, std::string unitId) : kind_(kind), unitId_(std::move(unitId)) {}
    Kind kind() const override { return kind_; }
    const std::string& unitId() const override { return unitId_; }
    State state() const override { return state_; }
    void Load(const AdRequest&) override {}
    bool IsLoaded() const override { return false; }
    void Show() override {}
    void Destroy() override { state_ = State::Destroyed; }
    void OnClosed(Handler, Delivery) override {}
    void OnFailedToLoad(Handler, Delivery) override {}
    void OnUserEarnedReward(Handler, Delivery) override {}

   private:
    Kind kind_;
    std::string unitId_;
    State state_ = State::Created;
  };
  static std::unique_ptr<Ad> Make(Kind kind, std::string unitId) { return std::make_unique<Inert>(kind, std::move(unitId)); }

  std::unique_ptr<Ad> banner_;
};

}  // namespace zoki::ads
