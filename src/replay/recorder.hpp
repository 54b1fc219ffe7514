// The recorder: keeps every scene's life from its load as a replay (replay_format.hpp), and when a
// run in it reaches its result, writes it to the data folder's replays/ folder: always as
// last.zrp, and as best-D.zrp (D the difficulty) when it beats the best run kept there. Each file
// is written as the saved progress is (a new file flushed, then renamed over the old one).
//
// It listens to the engine (FrameTap: scene loads, frame times, input), to the game (RunObserver:
// the start and the result of a run) and to the adverts the game uses (it stands between the
// game and the advert SDK, passing everything on and keeping what the game heard). The headless
// driver tells it of the script actions that act on the game directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ad_sdk/ad_service.hpp"
#include "platform/engine/frame_input.hpp"
#include "platform/services/run_observer.hpp"
#include "replay/replay_format.hpp"

namespace zoki {

class Engine;

namespace replay {

/// The replay files in a data folder.
std::string ReplayFolder(const std::string& dataDir);
std::string LastReplayPath(const std::string& dataDir);
std::string BestReplayPath(const std::string& dataDir, int difficulty);

/// Reads a replay file whole (at most kMaxFileBytes); nullopt with the reason.
std::optional<std::string> ReadReplayFile(const std::string& path, std::string& error);

class Recorder final : public FrameTap, public RunObserver {
 public:
  /// Files go to `dataDir`/replays; an empty dataDir keeps nothing on disk (a test may still
  /// take each finished replay through onFinished).
  Recorder(Engine& engine, std::string dataDir);
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  /// The advert SDK the game should use: this one, which passes every call on to `inner`.
  ads::AdService& Adverts(ads::AdService& inner);

  /// A script action between frames (the headless driver's call, slide, type, draw, seed).
  void ScriptAction(Action action);

  /// Every finished replay, once written (or not: `saved` says).
  std::function<void(const Replay& replay, bool saved)> onFinished;

  // FrameTap
  void SceneLoading(std::string_view name) override;
  void FrameBegun(float dt) override;
  void FrameInputDelivered(const FrameInput& input) override;
  void FrameEnded() override;
  // RunObserver
  void RunStarted(std::int32_t difficulty, std::int32_t startTempo, std::int32_t handLayout) override;
  void RunEnded(std::int32_t difficulty, std::int32_t result) override;

  /// For the advert stand-in: what the game heard.
  std::uint32_t AdCreated();
  void AdAnswer(bool loaded);
  void AdEventHeard(std::uint32_t ad, AdEventKind kind, bool frameThread);

 private:
  class AdvertTap;
  void Finish();
  bool Save(const std::string& bytes);

  Engine& engine_;
  std::string dataDir_;
  std::unique_ptr<AdvertTap> adverts_;
  bool recording_ = false;
  bool inFrame_ = false;
  bool started_ = false;
  bool ended_ = false;
  bool warnedSteps_ = false;
  std::uint32_t ads_ = 0;
  Replay replay_;
  Frame frame_;
  std::uint32_t lastBits_ = 0;  // the last frame's time, as the file writes times against it
  std::vector<AdEvent> pendingAds_;
};

}  // namespace replay
}  // namespace zoki
