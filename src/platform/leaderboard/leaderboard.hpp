// The leaderboard package, on the backend SDK: send a score to a board and show the board's
// ranking screen over the game. Three boards, 0 EASY, 1 NORMAL, 2 HARD, ranked by the backend
// (higher first). The player on the boards is the logged-in user or, with nobody logged in, this
// device's anonymous player, so a player can be ranked without an account.
//
//   services().leaderboard->GetLoader().SendScoreAndShowRanking(score, board);
//
// returns at once. The score (a whole number) is first written to the waiting-scores file of the
// data folder, then sent; it leaves the file only once the backend has taken it. When the board
// cannot be reached the screen says so and the score waits there, to be sent at the next
// start-up (SendWaitingScores) or the next press: a best result made offline reaches the board
// later. Nothing here blocks the frame loop: every request is asynchronous, and each step of the
// flow runs in the completion of the one before.
//
// Only the latest press updates the screen; closing it drops the answers still to come (the
// scores they carry are sent all the same).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend_sdk/backend.hpp"
#include "platform/storage/text_storage.hpp"

namespace zoki::leaderboard {

inline constexpr int kBoards = 3;

/// The package's configuration: one board per number 0..2.
struct Config {
  std::array<const char*, kBoards> boardNames{"EASY", "NORMAL", "HARD"};
  int topCount = 10;
  /// Entries shown above and below the player when the player is not in the top.
  int neighbours = 1;
  /// What goes with a board's score as its proof: the replay file of the best run on that
  /// board's difficulty (empty: nothing).
  std::function<std::string(int board)> proofOf;
  /// Plays a replay of a board entry that the player asked to watch.
  std::function<void(const std::string& replay)> watch;
};

/// What the ranking screen shows.
struct RankingView {
  enum class State { Loading, Shown, Unreachable, Failed };
  struct Row {
    std::int64_t rank = 0;
    std::string name;
    std::int64_t score = 0;
    bool mine = false;
    /// The entry's place in the board's list (1 the first), by which its replay is fetched.
    std::int64_t place = 0;
  };
  State state = State::Loading;
  std::string boardName;
  std::vector<Row> top;
  /// The player and its neighbours, when the player is not among the top rows.
  std::vector<Row> nearMe;
  /// Failed: the backend's message.
  std::string message;
};

/// Shows the ranking screen; the scene presenter (ranking_screen.hpp) draws it with scene objects.
class RankingPresenter {
 public:
  virtual ~RankingPresenter() = default;
  /// Shows the view, opening the screen if it is not open.
  virtual void Show(const RankingView& view) = 0;
  virtual bool Showing() const = 0;
  /// Called when the player closes the screen.
  std::function<void()> onClosed;
  /// Called when the player asks to watch the run of a top row (its place in the list).
  std::function<void(std::int64_t place)> onWatch;
};

class NullRankingPresenter final : public RankingPresenter {
 public:
  void Show(const RankingView&) override {}
  bool Showing() const override { return false; }
};

/// The best score waiting to be sent, per board, kept in a file of the data folder.
class WaitingScores {
 public:
  explicit WaitingScores(std::unique_ptr<TextStorage> file) : file_(std::move(file)) {}
  /// The score waiting for `board`, if any.
  std::optional<std::int64_t> Of(int board);
  /// Keeps `score` for `board` unless a higher one already waits; persisted at once.
  void Put(int board, std::int64_t score);
  /// Forgets the board's waiting score if it is not above `sent`; persisted at once.
  void Sent(int board, std::int64_t sent);
  bool Any();

 private:
  void Load();
  void Save();
  std::unique_ptr<TextStorage> file_;
  bool loaded_ = false;
  std::array<std::optional<std::int64_t>, kBoards> best_{};
};

/// The package's loader: sends scores and fills the ranking screen.
class Loader {
 public:
  Loader(backend::Backend& backend, WaitingScores& waiting, RankingPresenter& presenter, Config config);

  /// Sends `score` (rounded to a whole number) to `board` and shows the board's ranking.
  /// Returns at once. A board other than 0..2 does nothing but log.
  void SendScoreAndShowRanking(double score, int board);
  /// Sends the scores waiting from earlier, showing nothing.
  void SendWaiting();
  /// Fetches the replay of the entry at `place` of the board shown last and hands it to the
  /// configuration's `watch`. Returns at once; a replay that cannot be had is logged.
  void Watch(std::int64_t place);

 private:
  struct Flow;
  void Start(const std::shared_ptr<Flow>& flow);
  void SendNext(const std::shared_ptr<Flow>& flow, int fromBoard);
  void Fetch(const std::shared_ptr<Flow>& flow);
  void Stop(const std::shared_ptr<Flow>& flow, const backend::Error& error);
  void Show(const Flow& flow, const RankingView& view);
  RankingView Base(const Flow& flow, RankingView::State state) const;

  backend::Backend& backend_;
  WaitingScores& waiting_;
  RankingPresenter& presenter_;
  Config config_;
  // The number of the latest press; a flow whose number is older no longer touches the screen.
  std::uint64_t generation_ = 0;
  int shownBoard_ = -1;
};

/// The package as the services record holds it.
class Leaderboard {
 public:
  Leaderboard(backend::Backend& backend, std::unique_ptr<TextStorage> waitingFile, RankingPresenter& presenter,
              Config config = {});
  /// The package's single loader, made on first use.
  Loader& GetLoader();
  /// Start-up: sends the scores that wait from an earlier run, if any.
  void SendWaitingScores();
  /// Where the proofs of scores come from, and who plays a replay to watch; before first use.
  void SetReplays(std::function<std::string(int board)> proofOf, std::function<void(const std::string&)> watch);

 private:
  backend::Backend& backend_;
  WaitingScores waiting_;
  RankingPresenter& presenter_;
  Config config_;
  std::unique_ptr<Loader> loader_;
};

}  // namespace zoki::leaderboard
