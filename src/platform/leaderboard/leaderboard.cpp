/*
 * Keeps the best unsent score of each board in a file, sends the scores when a player session can
 * be had, and shows the ranking. A new score is stored first; then a Flow passes from Start
 * through SendNext, board by board, to Fetch and Show, with Stop as the way out on errors.
 * Callbacks share the Flow, and generation_ decides whether its result may still reach the
 * presenter. WaitingScores reads its file on first use, and a score leaves it only once the
 * backend has accepted it or refused it for good.
 */
#include "platform/leaderboard/leaderboard.hpp"

#include <cmath>
#include <sstream>
#include <utility>

#include "platform/log.hpp"

namespace zoki::leaderboard {

namespace {
// The first line of the file must match this exactly, or Load drops the whole content. The lines
// after it hold a board number and a score, such as "2 1500".
constexpr const char* kHeader = "zoki-waiting-scores 1";
constexpr std::size_t kMaxFile = 4096;
constexpr const char* kInvalidToken = "invalid_token";
bool IsBoard(int board) { return board >= 0 && board < kBoards; }
}  // namespace

// ---- The waiting scores. ----

void WaitingScores::Load() {
  if (loaded_) return;
  // Set before reading, so a failed read is not tried again on each call; the scores then start
  // out empty.
  loaded_ = true;
  std::string text;
  std::string failure;
  const auto outcome = file_->Read(kMaxFile, text, failure);
  if (outcome == TextStorage::ReadOutcome::Missing) return;
  if (outcome != TextStorage::ReadOutcome::Read) {
    LogWarning(file_->Name() + ": " + (failure.empty() ? "too large to be ours" : failure) +
               "; no score waits from earlier");
    return;
  }
  std::istringstream in(text);
  std::string line;
  // Lines are gathered here and reach best_ only if the whole file is good, so a damaged file
  // never leaves half its scores behind. If a board appears twice, the later line counts.
  std::array<std::optional<std::int64_t>, kBoards> read{};
  bool ok = static_cast<bool>(std::getline(in, line)) && line == kHeader;
  while (ok && std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    int board = -1;
    long long score = -1;
    std::string rest;
    // Reading `rest` must fail: "0 1200 x" has something after the score and marks the file as
    // damaged. A score too large for the type fails as well.
    ok = static_cast<bool>(fields >> board >> score) && !(fields >> rest) && IsBoard(board) && score >= 0;
    if (ok) read[static_cast<std::size_t>(board)] = score;
  }
  if (!ok) {
    LogWarning(file_->Name() + " is damaged; no score waits from earlier");
    return;
  }
  best_ = read;
}

// Rewrites the whole file from best_, leaving out boards with nothing waiting. If the write fails,
// the scores stay in memory and can still be sent during this run.
void WaitingScores::Save() {
  std::string text = std::string(kHeader) + "\n";
  for (int b = 0; b < kBoards; ++b) {
    if (best_[static_cast<std::size_t>(b)]) text += std::to_string(b) + " " + std::to_string(*best_[static_cast<std::size_t>(b)]) + "\n";
  }
  std::string failure;
  if (file_->Replace(text, failure) == TextStorage::WriteOutcome::Failed) {
    LogError("cannot write " + file_->Name() + ": " + failure + "; a score not yet sent may be lost at exit");
  }
}

std::optional<std::int64_t> WaitingScores::Of(int board) {
  Load();
  return IsBoard(board) ? best_[static_cast<std::size_t>(board)] : std::nullopt;
}

void WaitingScores::Put(int board, std::int64_t score) {
  Load();
  if (!IsBoard(board)) return;
  auto& slot = best_[static_cast<std::size_t>(board)];
  // Only a better score replaces the waiting one, so an equal or lower one costs no write.
  if (slot && *slot >= score) return;
  slot = score;
  Save();
}

// `sent` is the score that was posted, not the one waiting now. If 900 was posted and 1200 arrived
// before the answer, 1200 stays.
void WaitingScores::Sent(int board, std::int64_t sent) {
  Load();
  if (!IsBoard(board)) return;
  auto& slot = best_[static_cast<std::size_t>(board)];
  if (!slot || *slot > sent) return;  // a better one came meanwhile: it still waits
  slot.reset();
  Save();
}

bool WaitingScores::Any() {
  Load();
  for (const auto& s : best_) {
    if (s) return true;
  }
  return false;
}

// ---- The loader. ----

struct Loader::Flow {
  std::uint64_t generation = 0;
  bool show = false;
  int board = 0;
  backend::Session player;
  bool retried = false;
  int fetching = 0;
  std::optional<backend::BoardPage> top;
  std::optional<backend::MyPlace> place;
  std::optional<backend::Error> error;
};

Loader::Loader(backend::Backend& backend, WaitingScores& waiting, RankingPresenter& presenter, Config config)
    : backend_(backend), waiting_(waiting), presenter_(presenter), config_(config) {
  // Closing the ranking makes running flows out of date: they go on sending scores, but Show drops
  // their views. Both callbacks hold `this`, so the loader must live as long as the presenter may
  // call them.
  presenter_.onClosed = [this] { ++generation_; };
  presenter_.onWatch = [this](std::int64_t place) { Watch(place); };
}

void Loader::Watch(std::int64_t place) {
  if (!IsBoard(shownBoard_) || !config_.watch) return;
  backend_.transport().EntryReplay(shownBoard_, place, [this](backend::Answer<std::string> a) {
    if (!a.ok()) {
      LogWarning("leaderboard: the run cannot be watched: " + a.error.message);
      return;
    }
    config_.watch(*a.value);
  });
}

void Loader::SendScoreAndShowRanking(double score, int board) {
  if (!IsBoard(board)) {
    LogWarning("leaderboard: there is no board " + std::to_string(board));
    return;
  }
  // Scores are whole numbers; anything else is no score and is not sent.
  if (std::isfinite(score) && score >= 0.0 && score < 9.0e15) {
    waiting_.Put(board, std::llround(score));
  } else {
    LogWarning("leaderboard: not a score; nothing sent");
  }
  auto flow = std::make_shared<Flow>();
  // The new number shuts out older flows, so a late answer for an earlier request cannot replace
  // this view. It must be taken before the first Show, which compares it.
  flow->generation = ++generation_;
  flow->show = true;
  flow->board = board;
  shownBoard_ = board;
  Show(*flow, Base(*flow, RankingView::State::Loading));
  Start(flow);
}

void Loader::SendWaiting() {
  if (!waiting_.Any()) return;
  auto flow = std::make_shared<Flow>();
  Start(flow);
}

// Also the way back in after a refused token: the flow gets a new session and begins again at
// board 0, where boards already sent have nothing waiting and are passed over.
void Loader::Start(const std::shared_ptr<Flow>& flow) {
  backend_.Player([this, flow](backend::Answer<backend::Session> a) {
    if (!a.ok()) return Stop(flow, a.error);
    flow->player = std::move(*a.value);
    SendNext(flow, 0);
  });
}

// Posts one score at a time, each answer starting the search for the next board. With scores on
// boards 0 and 2 it posts 0, skips 1, posts 2 and then fetches the ranking if the flow is to show
// one.
void Loader::SendNext(const std::shared_ptr<Flow>& flow, int fromBoard) {
  int board = fromBoard;
  while (board < kBoards && !waiting_.Of(board)) ++board;
  if (board >= kBoards) {
    if (flow->show) Fetch(flow);
    return;
  }
  const std::int64_t score = *waiting_.Of(board);
  const std::string proof = config_.proofOf ? config_.proofOf(board) : std::string{};
  backend_.transport().PostScore(flow->player.token, board, score, proof,
                                 [this, flow, board, score](backend::Answer<backend::ScorePosted> a) {
                                   if (a.ok()) {
                                     waiting_.Sent(board, score);
                                     // Moves on even if a better score for this board came in
                                     // meanwhile; that one waits for a later flow.
                                     return SendNext(flow, board + 1);
                                   }
                                   if (a.error.code == kInvalidToken && !flow->retried) {
                                     // The session ended meanwhile: once more, as whoever plays now.
                                     backend_.TokenRefused(flow->player.token);
                                     // Allows one retry per flow, so a backend that refuses each
                                     // new token cannot keep it going round forever.
                                     flow->retried = true;
                                     return Start(flow);
                                   }
                                   // The score was not judged in these cases, so it stays in the
                                   // file for another time.
                                   if (a.error.temporary() || a.error.code == kInvalidToken) return Stop(flow, a.error);
                                   // Refused for good (not a score the board takes): it would be
                                   // refused every time, so it waits no more.
                                   LogWarning("leaderboard: board " + std::to_string(board) +
                                              " refused a score: " + a.error.message);
                                   waiting_.Sent(board, score);
                                   SendNext(flow, board + 1);
                                 });
}

void Loader::Fetch(const std::shared_ptr<Flow>& flow) {
  // Set to the full count before either request goes out, so an answer that came at once could not
  // finish the flow early.
  flow->fetching = 2;
  auto finished = [this, flow] {
    if (--flow->fetching > 0) return;
    // One failed request is enough to show the error instead of a partial ranking. Past this line
    // both `top` and `place` are set, so they can be dereferenced.
    if (flow->error) return Stop(flow, *flow->error);
    RankingView view = Base(*flow, RankingView::State::Shown);
    const std::string& me = flow->player.user.username;
    bool inTop = false;
    std::int64_t place = 0;
    for (const backend::BoardEntry& e : flow->top->entries) {
      // The last value counts rows from 1, apart from the rank the entry carries.
      view.top.push_back({e.rank, e.username, e.score, e.username == me, ++place});
      inTop = inTop || e.username == me;
    }
    // The neighbours are added only when the player is missing from the top list and has a place
    // on the board, so the player's row is not shown twice.
    if (!inTop && flow->place->me) {
      for (const backend::BoardEntry& e : flow->place->entries) {
        view.nearMe.push_back({e.rank, e.username, e.score, e.username == me});
      }
    }
    Show(*flow, view);
  };
  backend_.transport().Scores(flow->board, config_.topCount, 0, [flow, finished](backend::Answer<backend::BoardPage> a) {
    if (a.ok()) flow->top = std::move(*a.value);
    else if (!flow->error) flow->error = a.error;
    finished();
  });
  backend_.transport().AroundMe(flow->player.token, flow->board, config_.neighbours,
                                [flow, finished](backend::Answer<backend::MyPlace> a) {
                                  if (a.ok()) flow->place = std::move(*a.value);
                                  else if (!flow->error) flow->error = a.error;
                                  finished();
                                });
}

void Loader::Stop(const std::shared_ptr<Flow>& flow, const backend::Error& error) {
  // Reports the token as refused, so that it is not left standing as a good session after this
  // flow ends.
  if (error.code == kInvalidToken) backend_.TokenRefused(flow->player.token);
  LogWarning("leaderboard: " + error.message + (waiting_.Any() ? "; the score waits to be sent later" : ""));
  if (!flow->show) return;
  // A temporary error shows as Unreachable, any other as Failed.
  RankingView view = Base(*flow, error.temporary() ? RankingView::State::Unreachable : RankingView::State::Failed);
  view.message = error.message;
  Show(*flow, view);
}

RankingView Loader::Base(const Flow& flow, RankingView::State state) const {
  RankingView view;
  view.state = state;
  // flow.board must be a valid index: SendScoreAndShowRanking checks it, and a flow that only
  // sends keeps 0.
  view.boardName = config_.boardNames[static_cast<std::size_t>(flow.board)];
  return view;
}

void Loader::Show(const Flow& flow, const RankingView& view) {
  if (!flow.show || flow.generation != generation_) return;
  presenter_.Show(view);
}

// ---- The package. ----

Leaderboard::Leaderboard(backend::Backend& backend, std::unique_ptr<TextStorage> waitingFile,
                         RankingPresenter& presenter, Config config)
    : backend_(backend), waiting_(std::move(waitingFile)), presenter_(presenter), config_(config) {}

// Makes the loader on first use and returns the same one afterwards. It receives its own copy of
// config_, so SetReplays has to be called before this for its functions to reach the loader.
Loader& Leaderboard::GetLoader() {
  if (!loader_) loader_ = std::make_unique<Loader>(backend_, waiting_, presenter_, config_);
  return *loader_;
}

void Leaderboard::SetReplays(std::function<std::string(int)> proofOf, std::function<void(const std::string&)> watch) {
  config_.proofOf = std::move(proofOf);
  config_.watch = std::move(watch);
}

void Leaderboard::SendWaitingScores() {
  // Checking first avoids making a loader, and hooking it to the presenter, when there is nothing
  // to send.
  if (waiting_.Any()) GetLoader().SendWaiting();
}

}  // namespace zoki::leaderboard
