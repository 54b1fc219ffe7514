// The autoplay bot and the loop that plays whole runs with it.
//
// The bot plays as a careful player would, through the same arrow keys: once per step of the
// beat clock it looks at the walkers (their cells, moves left, the sixteenth each processed last
// and their step patterns), predicts where every one of them will stand after each of the coming
// steps, and picks the neighbouring cell (or the one it stands on) from which it can stay clear
// of them for longest. A cell counts as safe for a step when no walker stands on it during that
// step nor arrives on it at the next one, because a key pressed now acts in the next frame, and
// the walkers may step in that same frame. The guitar is worth a detour whenever a safe path
// leads to it. Walkers that have not entered yet could take any free lane, so their future cells
// are counted in every lane they might take.
//
// AutoPlayer wraps the bot in the run flow: leave the title, start, play, wait for the result
// after the contact, retry, and so on.
#pragma once

#include <cstdint>
#include <optional>
#include <random>

namespace zoki {

class Engine;
class GameManager;

enum class BotMove { None, Up, Down, Left, Right };

struct BotConfig {
  /// Steps of the beat clock looked ahead.
  int horizon = 32;
  /// Chance per step of a random move in place of the planned one; runs of a perfect bot can
  /// last very long, and a soak test wants many short ones.
  double blunderChance = 0.0;
  /// For the blunders only; the game's own draws are never touched.
  std::uint64_t seed = 1;
};

class Bot {
 public:
  explicit Bot(const BotConfig& config = {});

  /// Forgets the last run.
  void NewRun() { lastFlag_ = -1; }
  /// The move to make in the next frame, decided once per step of the beat clock (None
  /// otherwise, and while no run is under way).
  BotMove Decide(const GameManager& gm);
  /// The same, for a bot that has played long enough: the move that meets a walker soonest.
  BotMove GiveUp(const GameManager& gm);

 private:
  BotMove Plan(const GameManager& gm, bool giveUp);

  BotConfig config_;
  std::int32_t lastFlag_ = -1;
  std::mt19937_64 rng_;
};

/// Presses and releases the move's arrow key, so that it acts in the next frame.
void QueueMove(Engine& engine, BotMove move);

/// One finished run: what `--autoplay` prints.
struct RunRecord {
  int run = 0;         // from 1
  int difficulty = 0;
  int start = 0;       // the start tempo
  int result = 0;      // Score + 1 at the game over
  int bars = 0;        // bar ends during the run
};

/// Plays runs one after another. Call BeforeFrame, run the frame, call AfterFrame, and so on.
class AutoPlayer {
 public:
  /// Runs stop being played well after `barCap` bars: the bot then walks into a walker.
  AutoPlayer(Engine& engine, const BotConfig& config, int barCap);

  /// Acts on the state the last frame left: leaves the title, starts a run, queues a move.
  void BeforeFrame();
  /// Returns the run whose result has just been shown (the retry is then under way).
  std::optional<RunRecord> AfterFrame();

  /// True while a run is under way (from the start to the contact).
  bool playing() const { return phase_ == Phase::Playing; }
  /// Frames since the present phase began, for a caller's watchdog.
  std::uint64_t framesInPhase() const { return framesInPhase_; }

 private:
  enum class Phase { Title, Wipe, Playing, Over, Reloading };
  GameManager* Game() const;
  void Enter(Phase p) {
    phase_ = p;
    framesInPhase_ = 0;
  }

  Engine& engine_;
  Bot bot_;
  int barCap_;
  Phase phase_ = Phase::Title;
  std::uint64_t framesInPhase_ = 0;
  int runs_ = 0;
  int start_ = 0;
  int difficulty_ = 0;
};

}  // namespace zoki
