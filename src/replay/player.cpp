/*
 * Plays a recording in a running engine, with the recorded random state, preferences, frame times,
 * input and advert events in place of live ones. OpenReplay decodes and checks the bytes; Begin
 * saves the engine's services, swaps in its own and loads the scene; Step then runs one frame a
 * call, and End or the destructor puts the services back. The player is also the run listener, so
 * a result reported through RunEnded stops later Steps. Adverts are numbered in the order they are
 * made, which is how recorded events find them.
 */
#include "replay/player.hpp"

#include <cstring>
#include <vector>

#include "game/rules_version.hpp"
#include "platform/ad_sdk/ad_service.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/ui.hpp"
#include "platform/log.hpp"
#include "platform/services/null_services.hpp"
#include "platform/tasks.hpp"
#include "replay/script_actions.hpp"

namespace zoki::replay {

std::optional<Replay> OpenReplay(std::string_view bytes, std::string& error, std::uint64_t maxFrames) {
  std::optional<Replay> replay = Decode(bytes, error, maxFrames);
  if (!replay) return std::nullopt;
  // The versions must be equal, neither older nor newer: the run is played anew from its inputs,
  // and under other rules the same inputs could lead elsewhere.
  if (replay->header.rulesVersion != kRulesVersion) {
    error = "it was recorded under the game's rules version " + std::to_string(replay->header.rulesVersion) +
            "; this game plays version " + std::to_string(kRulesVersion);
    return std::nullopt;
  }
  return replay;
}

void UseRecordedScreen(Engine& engine, const Replay& replay) {
  // Unless both sizes are positive the engine keeps its own. Begin does not set the screen.
  if (replay.header.screenWidth > 0 && replay.header.screenHeight > 0) {
    engine.screenWidth = replay.header.screenWidth;
    engine.screenHeight = replay.header.screenHeight;
  }
}

// ---- the adverts as the game heard them ----

namespace {

// Load, Show and Destroy only note the state, and the handlers wait for Adverts::Deliver. The
// delivery asked for is ignored, as the recorded event says how it arrived.
class PlayedAd final : public ads::Ad {
 public:
  PlayedAd(ads::Kind kind, std::string unitId, std::function<bool()> answer)
      : kind_(kind), unitId_(std::move(unitId)), answer_(std::move(answer)) {}
  ads::Kind kind() const override { return kind_; }
  const std::string& unitId() const override { return unitId_; }
  ads::State state() const override { return state_; }
  void Load(const ads::AdRequest&) override { state_ = ads::State::Requested; }
  // Uses up one recorded answer whatever state_ says, so an extra call would shift the answers
  // after it.
  bool IsLoaded() const override { return answer_(); }
  void Show() override { state_ = ads::State::Shown; }
  void Destroy() override { state_ = ads::State::Destroyed; }
  void OnClosed(Handler h, ads::Delivery) override { handlers_[0] = std::move(h); }
  void OnFailedToLoad(Handler h, ads::Delivery) override { handlers_[1] = std::move(h); }
  void OnUserEarnedReward(Handler h, ads::Delivery) override { handlers_[2] = std::move(h); }
  // The number of the event kind is the slot, so its values must match the setters: 0 closed, 1
  // failed to load, 2 reward earned.
  const Handler& HandlerFor(AdEventKind kind) const { return handlers_[static_cast<int>(kind)]; }

 private:
  ads::Kind kind_;
  std::string unitId_;
  std::function<bool()> answer_;
  ads::State state_ = ads::State::Created;
  Handler handlers_[3];
};

// The game owns its interstitial and rewarded adverts; the stand-in must still find them by
// number, and must not call into one the game has let go.
class AdHandle final : public ads::Ad {
 public:
  explicit AdHandle(std::shared_ptr<PlayedAd> ad) : ad_(std::move(ad)) {}
  ads::Kind kind() const override { return ad_->kind(); }
  const std::string& unitId() const override { return ad_->unitId(); }
  ads::State state() const override { return ad_->state(); }
  void Load(const ads::AdRequest& r) override { ad_->Load(r); }
  bool IsLoaded() const override { return ad_->IsLoaded(); }
  void Show() override { ad_->Show(); }
  void Destroy() override { ad_->Destroy(); }
  void OnClosed(Handler h, ads::Delivery d) override { ad_->OnClosed(std::move(h), d); }
  void OnFailedToLoad(Handler h, ads::Delivery d) override { ad_->OnFailedToLoad(std::move(h), d); }
  void OnUserEarnedReward(Handler h, ads::Delivery d) override { ad_->OnUserEarnedReward(std::move(h), d); }

 private:
  std::shared_ptr<PlayedAd> ad_;
};

}  // namespace

class Player::Adverts final : public ads::AdService {
 public:
  explicit Adverts(const Replay& replay) : replay_(replay) {}
  bool enabled() const override { return replay_.header.adverts; }
  void Initialize(std::function<void()>) override {}
  std::unique_ptr<ads::Ad> CreateInterstitial(std::string unitId) override {
    return std::make_unique<AdHandle>(Make(ads::Kind::Interstitial, std::move(unitId)));
  }
  std::unique_ptr<ads::Ad> CreateRewarded(std::string unitId) override {
    return std::make_unique<AdHandle>(Make(ads::Kind::Rewarded, std::move(unitId)));
  }
  // The service owns the banner and the game gets a reference, which lasts until the next
  // CreateBanner or the end of the service.
  ads::Ad& CreateBanner(std::string unitId, int, int, ads::BannerPosition) override {
    banner_ = Make(ads::Kind::Banner, std::move(unitId));
    return *banner_;
  }

  /// Hands the game the frame's advert events: those the SDK raised on its own side at once,
  /// those delivered on the frame thread as replies of the coming frame.
  void Deliver(const std::vector<AdEvent>& events, TaskRunner* tasks) {
    for (const AdEvent& e : events) {
      if (e.ad >= made_.size()) continue;
      // The lock keeps the advert alive while its handler runs, even if the handler lets go of the
      // game's handle.
      const std::shared_ptr<PlayedAd> ad = made_[e.ad].lock();
      if (!ad) continue;
      const ads::Ad::Handler& h = ad->HandlerFor(e.kind);
      if (!h) continue;
      if (e.frameThread && tasks) {
        // The reply holds only a weak pointer and looks the handler up again when it runs, as the
        // game may drop the advert or set another handler before then.
        tasks->Reply([weak = made_[e.ad], kind = e.kind] {
          if (const std::shared_ptr<PlayedAd> live = weak.lock()) {
            if (const ads::Ad::Handler& handler = live->HandlerFor(kind)) handler();
          }
        });
      } else {
        h();
      }
    }
  }

 private:
  std::shared_ptr<PlayedAd> Make(ads::Kind kind, std::string unitId) {
    auto ad = std::make_shared<PlayedAd>(kind, std::move(unitId), [this] {
      // The answers come in the order the game asked; past the last, nothing is loaded.
      return answer_ < replay_.adAnswers.size() && replay_.adAnswers[answer_++];
    });
    made_.push_back(ad);
    return ad;
  }

  const Replay& replay_;
  // Slots are not removed, so a number stays with its advert even after that is gone. The weak
  // pointers do not keep it alive.
  std::vector<std::weak_ptr<PlayedAd>> made_;
  std::shared_ptr<PlayedAd> banner_;
  // One position for all adverts, since the recorded answers form a single sequence.
  std::size_t answer_ = 0;
};

Player::Player(Engine& engine, const Replay& replay, bool keepUrls)
    : engine_(engine),
      replay_(replay),
      null_(std::make_unique<NullServices>()),
      keepUrls_(keepUrls),
      adverts_(std::make_unique<Adverts>(replay)) {}

// Looks ahead without changing anything, passing over actions, which take no frame. Only the
// current item can be partly played, so a Times further on is read from index 0.
std::optional<float> Player::NextFrameSeconds() const {
  if (!standing_ || ended_ || result_) return std::nullopt;
  for (std::size_t i = item_; i < replay_.items.size(); ++i) {
    if (const Frame* f = std::get_if<Frame>(&replay_.items[i])) return FrameSeconds(*f);
    if (const Times* t = std::get_if<Times>(&replay_.items[i])) {
      float dt;
      std::memcpy(&dt, &t->dtBits[i == item_ ? repeatDone_ : 0], sizeof dt);
      return dt;
    }
  }
  return std::nullopt;
}

// The body runs before the members are destroyed, so the engine lets go of prefs_, adverts_ and
// this player in time.
Player::~Player() { End(); }

// A missing scene is refused before the engine is touched. A scene that fails to load leaves the
// player's services in place until End, which is why standing_ is set before the load.
bool Player::Begin(std::string& error) {
  const Header& h = replay_.header;
  if (!engine_.HasScene(h.scene)) {
    error = "it plays in a scene this game does not have";
    return false;
  }
  for (const Pref& p : h.prefs) {
    if (p.isFloat) {
      prefs_.SetFloat(p.key, p.floatValue);
    } else {
      prefs_.SetInt(p.key, p.intValue);
    }
  }
  saved_ = engine_.services();
  savedTap_ = engine_.tap;
  Services services = saved_;
  services.prefs = &prefs_;
  services.ads = adverts_.get();
  services.runs = this;
  const Services& none = null_->services();
  services.http = none.http;
  services.backend = none.backend;
  services.leaderboard = none.leaderboard;
  services.capture = none.capture;
  services.jpeg = none.jpeg;
  if (!keepUrls_) services.urls = none.urls;
  engine_.SetServices(services);
  engine_.tap = nullptr;
  standing_ = true;
  // The generator is set before the scene loads, as building it may draw numbers. Forced values
  // left from before are cleared first, so that only the recorded ones are waiting.
  engine_.random.Restore(h.seed, h.steps, h.draws);
  engine_.random.ClearForced();
  engine_.random.Force(h.forced);
  if (!engine_.LoadSceneNow(h.scene)) {
    error = "its scene could not be built";
    return false;
  }
  return true;
}

void Player::End() {
  if (!standing_) return;
  standing_ = false;
  engine_.playback = nullptr;
  engine_.SetServices(saved_);
  engine_.tap = savedTap_;
}

void Player::RunStarted(std::int32_t, std::int32_t, std::int32_t) { started_ = true; }

void Player::RunEnded(std::int32_t difficulty, std::int32_t result) {
  // The first result stands, and an end without a start is ignored.
  if (!started_ || result_) return;
  result_ = result;
  resultDifficulty_ = difficulty;
}

// An action whose target cannot be found is passed over, and playing goes on.
void Player::RunAction(const Action& a) {
  Scene* scene = engine_.activeScene();
  if (!scene) return;
  switch (a.kind) {
    case ActionKind::Call:
      if (const std::function<void()> call = FindSceneOperation(*scene, a.text)) call();
      break;
    case ActionKind::Slide: {
      GameObject* o = Resolve(*scene, a.object);
      if (Slider* slider = o ? o->GetComponent<Slider>() : nullptr) SlideTo(*slider, a.value);
      break;
    }
    case ActionKind::Type: {
      GameObject* o = Resolve(*scene, a.object);
      if (InputField* field = o ? o->GetComponent<InputField>() : nullptr) TypeInto(*scene, *field, a.text);
      break;
    }
    case ActionKind::Force: engine_.random.Force(a.values); break;
    case ActionKind::Seed: engine_.random.Seed(a.seed); break;
  }
  // A forced value that does not fit its draw falls back to the generator, as it did then.
  (void)engine_.random.TakeError();
}

// Runs the actions up to the next frame item, then one frame, so an action takes effect before the
// frame it precedes. A Frame with repeat 3 takes three calls: the first with its adverts and
// input, the other two with quiet_; then repeatDone_ goes back to 0 and item_ moves on. Once
// result_ is set, the next call leaves the remaining items unplayed and returns false.
bool Player::Step(const std::function<void(float)>& runFrame) {
  if (!standing_ || ended_) return false;
  while (item_ < replay_.items.size() && !result_) {
    const Item& item = replay_.items[item_];
    if (const Action* a = std::get_if<Action>(&item)) {
      RunAction(*a);
      ++item_;
      continue;
    }
    if (const Times* t = std::get_if<Times>(&item)) {
      engine_.playback = &quiet_;
      float dt;
      // The time is kept as the bits of a float, so the copy gives back the exact value with no
      // rounding.
      std::memcpy(&dt, &t->dtBits[repeatDone_], sizeof dt);
      runFrame(dt);
      (void)engine_.random.TakeError();
      ++framesRun_;
      if (++repeatDone_ >= t->dtBits.size()) {
        repeatDone_ = 0;
        ++item_;
      }
      engine_.playback = nullptr;
      return true;
    }
    const Frame& f = std::get<Frame>(item);
    if (repeatDone_ == 0) {
      adverts_->Deliver(f.ads, saved_.tasks);
      engine_.playback = &f.input;
    } else {
      engine_.playback = &quiet_;
    }
    runFrame(FrameSeconds(f));
    (void)engine_.random.TakeError();
    ++framesRun_;
    if (++repeatDone_ >= f.repeat) {
      repeatDone_ = 0;
      ++item_;
    }
    engine_.playback = nullptr;
    return true;
  }
  ended_ = true;
  return false;
}

}  // namespace zoki::replay
