// Playback of a replay on an engine whose scenes are registered: the scene starts from the
// replay's saved progress (in a store of the player's own, so nobody's progress is touched), the
// random generator is put back where it stood, and every frame runs with its recorded time and
// input; the adverts are a stand-in that gives the game the answers and events it heard then.
// While it plays, the player stands in the services record in place of the saved progress, the
// adverts and the run observer, and the engine's recording tap is off; it puts them back when it
// is done (or destroyed).
//
//   Player player(engine, replay);
//   if (!player.Begin(error)) ...
//   while (player.Step([&](float dt) { engine.RunFrame(dt); })) {}
//   player.result()
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/frame_input.hpp"
#include "platform/services/run_observer.hpp"
#include "platform/services/services.hpp"
#include "platform/storage/pref_store.hpp"
#include "replay/replay_format.hpp"

namespace zoki {

class Engine;
class NullServices;

namespace replay {

/// Lays the engine's screen out at the size the run was played at (where it matters: the
/// headless driver and verification, whose state follows the layout; a window keeps its own).
void UseRecordedScreen(Engine& engine, const Replay& replay);

/// Reads a replay this game can play: a whole file of this format and of this game's rules
/// version. nullopt with one sentence about the file otherwise.
std::optional<Replay> OpenReplay(std::string_view bytes, std::string& error, std::uint64_t maxFrames = kMaxFrames);

class Player final : public RunObserver {
 public:
  /// `keepUrls`: the addresses the run opened go to the services' opener (the headless driver
  /// prints them); otherwise nowhere. Web requests, the backend and the leaderboard are always
  /// stood in for by null ones: a playback sends nothing anywhere.
  Player(Engine& engine, const Replay& replay, bool keepUrls = false);
  ~Player() override;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  /// Stands in the services and loads the replay's scene; false with the reason.
  bool Begin(std::string& error);
  /// Runs what comes before the next frame (a script's actions, advert events), then the frame
  /// through `runFrame`. False once the replay is over: every frame has run, or the run's result
  /// has come. The actions after the last frame run in the call that returns false.
  bool Step(const std::function<void(float)>& runFrame);
  /// Puts the services back (also done by the destructor).
  void End();

  /// The time of the frame the next Step runs; empty when no frame is left.
  std::optional<float> NextFrameSeconds() const;

  bool started() const { return started_; }
  /// The result the run reached in this playback (Score + 1), once it has come.
  std::optional<std::int32_t> result() const { return result_; }
  std::int32_t resultDifficulty() const { return resultDifficulty_; }
  std::uint64_t framesRun() const { return framesRun_; }
  const Replay& replay() const { return replay_; }

  // RunObserver
  void RunStarted(std::int32_t difficulty, std::int32_t startTempo, std::int32_t handLayout) override;
  void RunEnded(std::int32_t difficulty, std::int32_t result) override;

 private:
  class Adverts;
  void RunAction(const Action& action);

  Engine& engine_;
  const Replay& replay_;
  PrefStore prefs_;
  std::unique_ptr<NullServices> null_;
  bool keepUrls_ = false;
  std::unique_ptr<Adverts> adverts_;
  Services saved_;
  FrameTap* savedTap_ = nullptr;
  bool standing_ = false;
  std::size_t item_ = 0;
  std::uint32_t repeatDone_ = 0;
  std::uint64_t framesRun_ = 0;
  bool started_ = false;
  bool ended_ = false;
  std::optional<std::int32_t> result_;
  std::int32_t resultDifficulty_ = -1;
  FrameInput quiet_;
};

}  // namespace replay
}  // namespace zoki
