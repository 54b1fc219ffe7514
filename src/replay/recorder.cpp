/*
 * Builds a Replay from the calls made during one scene's life and writes it out when a run in it
 * ends. SceneLoading starts afresh with a snapshot of the generator and the saved entries; each
 * pair of FrameBegun and FrameEnded then fills frame_ and folds it into the items, while the
 * advert wrappers report answers and events. A result counts only after RunStarted, and it closes
 * the replay through Finish: at the end of the frame it fell in, or at once between frames. From
 * then on recording_ is false and calls add nothing until the next SceneLoading.
 */
#include "replay/recorder.hpp"

#include "game/rules_version.hpp"
#include "platform/engine/engine.hpp"
#include "platform/log.hpp"
#include "platform/storage/durable_file.hpp"
#include "platform/storage/pref_store.hpp"

namespace zoki::replay {

std::string ReplayFolder(const std::string& dataDir) { return dataDir + "/replays"; }
std::string LastReplayPath(const std::string& dataDir) { return ReplayFolder(dataDir) + "/last.zrp"; }
std::string BestReplayPath(const std::string& dataDir, int difficulty) {
  return ReplayFolder(dataDir) + "/best-" + std::to_string(difficulty) + ".zrp";
}

// Each outcome but Read leaves its sentence in `error` and falls out of the switch to the nullopt;
// only Unreadable takes the storage's own wording.
std::optional<std::string> ReadReplayFile(const std::string& path, std::string& error) {
  DurableFile file(path);
  std::string bytes;
  std::string failure;
  switch (file.Read(kMaxFileBytes, bytes, failure)) {
    case TextStorage::ReadOutcome::Read: return bytes;
    case TextStorage::ReadOutcome::Missing: error = "there is no such file"; break;
    case TextStorage::ReadOutcome::TooLarge: error = "it is larger than " + std::to_string(kMaxFileBytes / 1024) + " KiB"; break;
    case TextStorage::ReadOutcome::Unreadable: error = failure; break;
  }
  return std::nullopt;
}

// ---- the adverts the game uses, passed on and listened to ----

namespace {

// Calls go through inner_; owned_ only keeps that same object alive and is null for a banner,
// whose owner is the wrapped service. The index is drawn from the recorder at construction, so
// adverts are numbered in the order the game creates them.
class RecordingAd final : public ads::Ad {
 public:
  RecordingAd(Recorder& recorder, ads::Ad& inner, std::unique_ptr<ads::Ad> owned)
      : recorder_(recorder), inner_(inner), owned_(std::move(owned)), index_(recorder.AdCreated()) {}

  ads::Kind kind() const override { return inner_.kind(); }
  const std::string& unitId() const override { return inner_.unitId(); }
  ads::State state() const override { return inner_.state(); }
  void Load(const ads::AdRequest& request) override { inner_.Load(request); }
  bool IsLoaded() const override {
    const bool loaded = inner_.IsLoaded();
    recorder_.AdAnswer(loaded);
    return loaded;
  }
  void Show() override { inner_.Show(); }
  void Destroy() override { inner_.Destroy(); }
  void OnClosed(Handler h, ads::Delivery d) override { inner_.OnClosed(Heard(std::move(h), AdEventKind::Closed, d), d); }
  void OnFailedToLoad(Handler h, ads::Delivery d) override {
    inner_.OnFailedToLoad(Heard(std::move(h), AdEventKind::FailedToLoad, d), d);
  }
  void OnUserEarnedReward(Handler h, ads::Delivery d) override {
    inner_.OnUserEarnedReward(Heard(std::move(h), AdEventKind::EarnedReward, d), d);
  }

 private:
  // Wraps a handler so that the event is noted before the game reacts to it. An empty handler
  // stays empty: wrapped, it would look set to the inner advert and would record events the game
  // never heard. The closure holds a plain pointer to the recorder, which must outlive it.
  Handler Heard(Handler h, AdEventKind kind, ads::Delivery d) {
    if (!h) return h;
    return [recorder = &recorder_, index = index_, kind, frame = d == ads::Delivery::FrameThread, h = std::move(h)] {
      recorder->AdEventHeard(index, kind, frame);
      h();
    };
  }

  Recorder& recorder_;
  ads::Ad& inner_;
  std::unique_ptr<ads::Ad> owned_;
  std::uint32_t index_;
};

}  // namespace

class Recorder::AdvertTap final : public ads::AdService {
 public:
  AdvertTap(Recorder& recorder, ads::AdService& inner) : recorder_(recorder), inner_(inner) {}
  bool enabled() const override { return inner_.enabled(); }
  void Initialize(std::function<void()> onComplete) override { inner_.Initialize(std::move(onComplete)); }
  std::unique_ptr<ads::Ad> CreateInterstitial(std::string unitId) override { return Wrap(inner_.CreateInterstitial(std::move(unitId))); }
  std::unique_ptr<ads::Ad> CreateRewarded(std::string unitId) override { return Wrap(inner_.CreateRewarded(std::move(unitId))); }
  ads::Ad& CreateBanner(std::string unitId, int width, int height, ads::BannerPosition position) override {
    ads::Ad& inner = inner_.CreateBanner(std::move(unitId), width, height, position);
    // The wrapper lives here because the game gets only a reference. A second banner replaces it,
    // which ends the reference handed out before.
    banner_ = std::make_unique<RecordingAd>(recorder_, inner, nullptr);
    return *banner_;
  }
  ads::AdService& inner() const { return inner_; }

 private:
  std::unique_ptr<ads::Ad> Wrap(std::unique_ptr<ads::Ad> ad) {
    // Moving the unique_ptr does not move the advert, so this reference stays good inside the
    // wrapper that then owns it.
    ads::Ad& ref = *ad;
    return std::make_unique<RecordingAd>(recorder_, ref, std::move(ad));
  }
  Recorder& recorder_;
  ads::AdService& inner_;
  std::unique_ptr<ads::Ad> banner_;
};

Recorder::Recorder(Engine& engine, std::string dataDir) : engine_(engine), dataDir_(std::move(dataDir)) {}
// Defined here because the unique_ptr member can only be destroyed where AdvertTap is a complete
// type.
Recorder::~Recorder() = default;

ads::AdService& Recorder::Adverts(ads::AdService& inner) {
  // The same service gets the same tap again, so its banner wrapper survives repeated calls;
  // another service replaces the tap and what it holds.
  if (!adverts_ || &adverts_->inner() != &inner) adverts_ = std::make_unique<AdvertTap>(*this, inner);
  return *adverts_;
}

std::uint32_t Recorder::AdCreated() { return ads_++; }

void Recorder::AdAnswer(bool loaded) {
  // Answers of all adverts share one list without an advert number, so their order is what tells
  // them apart.
  if (recording_) replay_.adAnswers.push_back(loaded);
}

void Recorder::AdEventHeard(std::uint32_t ad, AdEventKind kind, bool frameThread) {
  if (!recording_) return;
  const AdEvent event{ad, kind, frameThread};
  // An event between frames waits in pendingAds_ and is written with the frame that begins next.
  if (inFrame_) {
    frame_.ads.push_back(event);
  } else {
    pendingAds_.push_back(event);
  }
}

void Recorder::SceneLoading(std::string_view name) {
  replay_ = Replay{};
  lastBits_ = 0;
  pendingAds_.clear();
  ads_ = 0;
  started_ = false;
  ended_ = false;
  inFrame_ = false;
  const Random& random = engine_.random;
  // Decode refuses a replay with more steps than this, so such a scene is not recorded at all. The
  // warning comes once for each recorder, not for each scene.
  recording_ = random.steps() <= kMaxGeneratorSteps;
  if (!recording_) {
    if (!warnedSteps_) LogWarning("the random generator has run too long since its seed for a replay; runs are not recorded");
    warnedSteps_ = true;
    return;
  }
  Header& h = replay_.header;
  h.rulesVersion = kRulesVersion;
  h.scene = std::string(name);
  h.screenWidth = static_cast<std::uint16_t>(engine_.screenWidth);
  h.screenHeight = static_cast<std::uint16_t>(engine_.screenHeight);
  const Services& services = engine_.services();
  h.adverts = services.ads && services.ads->enabled();
  h.seed = random.seed();
  h.steps = random.steps();
  h.draws = random.drawCount();
  h.forced.assign(random.forced().begin(), random.forced().end());
  if (services.prefs) {
    // Decode wants the keys strictly rising, so the store has to give its entries in key order.
    for (const auto& [key, entry] : services.prefs->Entries()) {
      Pref p;
      p.key = key;
      p.isFloat = entry.type == PrefType::Float;
      if (p.isFloat) {
        p.floatValue = entry.f;
      } else {
        p.intValue = entry.i;
      }
      h.prefs.push_back(std::move(p));
    }
  }
  // Room for a long run up front, so that recording makes no allocation in most frames.
  replay_.items.reserve(4096);
}

void Recorder::FrameBegun(float dt) {
  if (!recording_) return;
  inFrame_ = true;
  frame_.dtBits = FloatBits(dt);
  frame_.repeat = 1;
  frame_.input = FrameInput{};
  // frame_.ads was emptied by the last FrameEnded, so the swap hands over the waiting events and
  // lets both vectors keep their memory.
  frame_.ads.swap(pendingAds_);
  pendingAds_.clear();
}

void Recorder::FrameInputDelivered(const FrameInput& input) {
  if (recording_ && inFrame_) frame_.input = input;
}

void Recorder::FrameEnded() {
  if (!recording_ || !inFrame_) return;
  inFrame_ = false;
  Item* last = replay_.items.empty() ? nullptr : &replay_.items.back();
  Frame* lastFrame = last ? std::get_if<Frame>(last) : nullptr;
  const bool quiet = frame_.input.Empty() && frame_.ads.empty();
  const std::optional<std::uint64_t> ticks = GridTicks(frame_.dtBits);
  const std::optional<std::uint64_t> lastTicks = GridTicks(lastBits_);
  const bool small = ticks && lastTicks &&
                     static_cast<std::int64_t>(*ticks) - static_cast<std::int64_t>(*lastTicks) <= kMaxTimesStep &&
                     static_cast<std::int64_t>(*lastTicks) - static_cast<std::int64_t>(*ticks) <= kMaxTimesStep;
  // Only a frame without input or events is folded into the item before it. That item may itself
  // carry input: a press at 1024 ticks followed by two quiet frames of 1024 becomes one Frame with
  // repeat 3, whose input belongs to the first. The limit keeps the count within what Decode
  // takes.
  if (quiet && lastFrame && lastFrame->dtBits == frame_.dtBits && lastFrame->repeat < UINT32_MAX - 1) {
    ++lastFrame->repeat;  // the same time again
  } else if (quiet && small && last && std::holds_alternative<Times>(*last)) {
    std::get<Times>(*last).dtBits.push_back(frame_.dtBits);
  } else if (quiet && small && frame_.dtBits != lastBits_) {
    Times t;
    t.dtBits.reserve(256);
    t.dtBits.push_back(frame_.dtBits);
    replay_.items.emplace_back(std::move(t));
  } else {
    replay_.items.emplace_back(frame_);
  }
  lastBits_ = frame_.dtBits;
  frame_.ads.clear();
  // Finishing waits until here so that the frame in which the result came is part of the replay.
  if (ended_) Finish();
}

void Recorder::ScriptAction(Action action) {
  if (recording_) replay_.items.emplace_back(std::move(action));
}

void Recorder::RunStarted(std::int32_t difficulty, std::int32_t startTempo, std::int32_t handLayout) {
  if (!recording_) return;
  started_ = true;
  replay_.header.difficulty = difficulty;
  replay_.header.startTempo = startTempo;
  replay_.header.handLayout = handLayout;
}

void Recorder::RunEnded(std::int32_t difficulty, std::int32_t result) {
  // Only the first result of a started run counts.
  if (!recording_ || !started_ || ended_) return;
  ended_ = true;
  replay_.header.difficulty = difficulty;
  replay_.header.result = result;
  if (!inFrame_) Finish();  // a script's call between frames: nothing more belongs to the run
}

void Recorder::Finish() {
  // Cleared first, so that whatever onFinished sets off is not added to the finished replay.
  recording_ = false;
  const std::string bytes = Encode(replay_);
  bool saved = false;
  if (bytes.size() > kMaxFileBytes) {
    LogWarning("the run's replay is larger than " + std::to_string(kMaxFileBytes / 1024) + " KiB and is not kept");
  } else if (!dataDir_.empty()) {
    saved = Save(bytes);
  }
  if (onFinished) onFinished(replay_, saved);
}

bool Recorder::Save(const std::string& bytes) {
  std::string failure;
  DurableFile last(LastReplayPath(dataDir_));
  bool ok = last.Replace(bytes, failure) != TextStorage::WriteOutcome::Failed;
  if (!ok) LogWarning("the run's replay could not be kept in " + last.Name() + ": " + failure);

  // The best run of the difficulty: kept unless the one there is at least as good.
  const std::int32_t d = replay_.header.difficulty;
  // Best runs are kept for difficulties 0 to 2 only; others have just the last replay.
  if (d < 0 || d > 2) return ok;
  const std::string bestPath = BestReplayPath(dataDir_, d);
  std::string error;
  if (const std::optional<std::string> old = ReadReplayFile(bestPath, error)) {
    const std::optional<Replay> kept = Decode(*old, error);
    // A tie keeps the older file: with 40 kept, a new 40 changes nothing and 41 replaces it. A
    // file that is missing, does not decode or follows other rules is replaced whatever its
    // result.
    if (kept && kept->header.rulesVersion == kRulesVersion && kept->header.result >= replay_.header.result) return ok;
  }
  DurableFile best(bestPath);
  if (best.Replace(bytes, failure) == TextStorage::WriteOutcome::Failed) {
    LogWarning("the best run's replay could not be kept in " + best.Name() + ": " + failure);
    ok = false;
  }
  return ok;
}

}  // namespace zoki::replay
