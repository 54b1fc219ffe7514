// The leaderboard package: the ranking screen's rows (the top, the player's own row marked, the
// player and its neighbours below the top), scores as whole numbers, the waiting scores when the
// board cannot be reached and their sending later, a closed screen left closed; and the game's
// ranking button.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_manager.hpp"
#include "platform/leaderboard/leaderboard.hpp"
#include "platform/leaderboard/ranking_screen.hpp"
#include "platform/log.hpp"
#include "platform/services/null_services.hpp"
#include "platform/storage/memory_storage.hpp"
#include "scenes/game_scene.hpp"
#include "scenes/scenes.hpp"
#include "support/backend_bed.hpp"
#include "support/stub_http_server.hpp"

namespace zoki {
namespace {

using leaderboard::RankingView;

// Keeps the views in the order they were shown. Close only calls the handler, as a player closing
// the screen would; Showing stays true until a test clears views.
class RecordingPresenter final : public leaderboard::RankingPresenter {
 public:
  void Show(const RankingView& view) override { views.push_back(view); }
  bool Showing() const override { return !views.empty(); }
  void Close() {
    if (onClosed) onClosed();
  }
  std::vector<RankingView> views;
};

// A leaderboard on a backend of the bed's, with its waiting scores in memory.
struct Board {
  // The raw pointer is taken before the storage moves into the package, and is good only as long
  // as the package lives.
  explicit Board(testing::BackendBed& bed) : backend(bed.Make()) {
    auto file = std::make_unique<MemoryStorage>("waiting-scores");
    waitingFile = file.get();
    package = std::make_unique<leaderboard::Leaderboard>(*backend, std::move(file), presenter);
  }
  std::unique_ptr<backend::Backend> backend;
  RecordingPresenter presenter;
  MemoryStorage* waitingFile = nullptr;
  // Declared last and so destroyed first, while the backend and the presenter it was built with
  // are still there.
  std::unique_ptr<leaderboard::Leaderboard> package;
};

// Other players on the same backend, each with one score on `board`.
void SeedPlayers(testing::BackendBed& bed, backend::Transport& t, int board, const std::vector<std::int64_t>& scores) {
  // The callbacks hold a reference to done, so the function must not return before Until has seen
  // each of them finish.
  int done = 0;
  for (std::size_t i = 0; i < scores.size(); ++i) {
    // Each player needs a device id of its own: 40 times 'a' for the first, 40 times 'b' for the
    // next.
    const std::string device(40, static_cast<char>('a' + i));
    // The score is copied into the callback, because i will have moved on by the time the login is
    // answered.
    t.LogInDevice(device, [&t, &done, board, score = scores[i]](backend::Answer<backend::Session> s) {
      ASSERT_TRUE(s.ok()) << s.error.message;
      t.PostScore(s.value->token, board, score, {}, [&done](backend::Answer<backend::ScorePosted> p) {
        EXPECT_TRUE(p.ok()) << p.error.message;
        ++done;
      });
    });
  }
  bed.Until([&] { return done == static_cast<int>(scores.size()); });
}

// True once the latest view is a result rather than the loading notice; with no view yet there is
// nothing to judge, so it is false.
bool Settled(const RecordingPresenter& p) { return !p.views.empty() && p.views.back().state != RankingView::State::Loading; }

// The parameter names the kind of backend the bed sets up, so the same expectations run against
// each.
class Leaderboards : public ::testing::TestWithParam<const char*> {};

TEST_P(Leaderboards, TheTopTenThePlayersOwnRowAndItsNeighbours) {
  testing::BackendBed bed(GetParam());
  ZOKI_NEED_BED(bed);
  Board b(bed);
  std::vector<std::int64_t> others;
  // Twelve others score 200 to 211, so the player's 150 comes in at rank 13, outside the top ten
  // and with nobody below.
  for (int i = 0; i < 12; ++i) others.push_back(200 + i);
  SeedPlayers(bed, b.backend->transport(), 1, others);

  b.package->GetLoader().SendScoreAndShowRanking(150.0, 1);
  ASSERT_FALSE(b.presenter.views.empty());
  EXPECT_EQ(b.presenter.views.front().state, RankingView::State::Loading) << "shown at once, while it loads";
  bed.Until([&] { return Settled(b.presenter); });
  const RankingView& low = b.presenter.views.back();
  ASSERT_EQ(low.state, RankingView::State::Shown) << low.message;
  EXPECT_EQ(low.boardName, "NORMAL");
  ASSERT_EQ(low.top.size(), 10u);
  EXPECT_EQ(low.top.front().score, 211);
  for (const auto& row : low.top) EXPECT_FALSE(row.mine);
  ASSERT_EQ(low.nearMe.size(), 2u) << "the one above, and the player last";
  // Rank 12 is the weakest of the others, with 200. Rank 11 is in neither list: the top ends at 10
  // and nearMe begins one above the player.
  EXPECT_EQ(low.nearMe[0].rank, 12);
  EXPECT_EQ(low.nearMe[1].rank, 13);
  EXPECT_EQ(low.nearMe[1].score, 150);
  EXPECT_TRUE(low.nearMe[1].mine);
  EXPECT_EQ(low.nearMe[1].name.rfind("player-", 0), 0u) << "nobody logged in: the device's player";

  // A better score (not a whole number: rounded) lifts the player into the top: no rows below.
  b.package->GetLoader().SendScoreAndShowRanking(300.4, 1);
  // Waits for the player's own row to lead rather than for just a settled view. The size is
  // checked first because front() on an empty list is undefined.
  bed.Until([&] { return Settled(b.presenter) && b.presenter.views.back().top.size() == 10 &&
                         b.presenter.views.back().top.front().mine; });
  const RankingView& high = b.presenter.views.back();
  ASSERT_TRUE(high.top.front().mine);
  // 300.4 goes out as 300, which beats the best of the others, 211.
  EXPECT_EQ(high.top.front().score, 300);
  EXPECT_TRUE(high.nearMe.empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, Leaderboards, ::testing::Values("embedded", "http"));

TEST(LeaderboardOffline, TheScoreWaitsAndReachesTheBoardLater) {
  // The bed is a working server for the second half; the first half talks to an address where
  // nothing listens.
  testing::BackendBed bed("http");
  ZOKI_NEED_BED(bed);
  auto waiting = std::make_unique<MemoryStorage>("waiting-scores");
  // The package will own the storage and destroy it at the end of the block, so this pointer is
  // used only inside it and the content is copied to kept before that.
  MemoryStorage* file = waiting.get();
  MemoryStorage kept;
  {
    // The server is down.
    InlineTaskRunner tasks;
    http::CurlHttpClient http(tasks);
    auto offline = testing::HttpBackend(tasks, http, testing::NothingListening());
    RecordingPresenter presenter;
    leaderboard::Leaderboard package(*offline, std::move(waiting), presenter);
    package.GetLoader().SendScoreAndShowRanking(170.0, 2);
    // Replies are run here by hand, since no bed drives this task runner. With a pause of 1 ms a
    // round, it gives up after some 30 seconds.
    for (int i = 0; i < 30000 && !Settled(presenter); ++i) {
      tasks.RunReplies();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(Settled(presenter));
    EXPECT_EQ(presenter.views.back().state, RankingView::State::Unreachable);
    EXPECT_EQ(presenter.views.back().boardName, "HARD");
    // A waiting score is stored as the board's number and then the score.
    EXPECT_NE(file->text.find("2 170"), std::string::npos) << file->text;
    kept = *file;  // the program ends; the file stays
  }

  // The next start-up, with the server there: the waiting score goes up unasked.
  MemoryStorage copy = kept;
  auto backend = bed.Make();
  RecordingPresenter presenter;
  leaderboard::Leaderboard package(*backend, std::make_unique<MemoryStorage>(copy), presenter);
  package.SendWaitingScores();
  bed.Settle();
  bed.Settle();
  EXPECT_TRUE(presenter.views.empty()) << "nothing shown at start-up";
  // The callback fills this in later, so it has to outlive the wait below.
  std::optional<backend::Answer<backend::BoardPage>> page;
  // Asks the backend directly, so the result does not rest on the package that is being tested.
  backend->transport().Scores(2, 10, 0, [&](backend::Answer<backend::BoardPage> a) { page = std::move(a); });
  bed.Until([&] { return page.has_value(); });
  ASSERT_TRUE(page && page->ok());
  // One entry and no more: the waiting score went up as a single player's score.
  ASSERT_EQ(page->value->entries.size(), 1u);
  EXPECT_EQ(page->value->entries[0].score, 170);
}

TEST(LeaderboardScores, OnlyWholeScoresOfRealBoardsGoOutAndAClosedScreenStaysClosed) {
  testing::BackendBed bed("embedded");
  Board b(bed);
  // None of these can go out as a score: not a number, below zero, infinite, and far beyond what a
  // 64-bit integer holds.
  const double notScores[] = {std::nan(""), -1.0, std::numeric_limits<double>::infinity(), 1e300};
  for (double score : notScores) {
    b.package->GetLoader().SendScoreAndShowRanking(score, 0);
    bed.Settle();
  }
  // An entry for board 0 would begin with "0 ", and the file's first line does not contain that
  // text.
  EXPECT_EQ(b.waitingFile->text.find("0 "), std::string::npos) << "nothing was kept to send";
  ASSERT_TRUE(Settled(b.presenter));
  EXPECT_EQ(b.presenter.views.back().state, RankingView::State::Shown) << "the board is shown all the same";
  EXPECT_TRUE(b.presenter.views.back().top.empty());

  b.presenter.views.clear();
  // The boards are 0 to 2, so these are the numbers just outside either end.
  for (int board : {-1, 3}) b.package->GetLoader().SendScoreAndShowRanking(100.0, board);
  bed.Settle();
  EXPECT_TRUE(b.presenter.views.empty()) << "no such board: nothing sent, nothing shown";

  // Closed while loading: the answers still to come are not shown, but the score is sent.
  b.package->GetLoader().SendScoreAndShowRanking(0.0, 0);
  b.presenter.Close();
  bed.Settle();
  bed.Settle();
  // The one view is the loading notice, shown at once before Close was called.
  ASSERT_EQ(b.presenter.views.size(), 1u);
  EXPECT_EQ(b.presenter.views[0].state, RankingView::State::Loading);
  // NaN sends nothing, so this call only opens the screen again, and the 0 found on the board must
  // come from the request closed above.
  b.package->GetLoader().SendScoreAndShowRanking(std::nan(""), 0);
  bed.Until([&] { return Settled(b.presenter); });
  ASSERT_EQ(b.presenter.views.back().top.size(), 1u);
  EXPECT_EQ(b.presenter.views.back().top[0].score, 0) << "a high score of 0 is sent as 0";
}

TEST(WaitingScores, KeepTheBestAndShrugOffADamagedFile) {
  auto file = std::make_unique<MemoryStorage>();
  MemoryStorage* raw = file.get();
  leaderboard::WaitingScores w(std::move(file));
  // Put keeps the better of two scores, so 130 after 140 changes nothing.
  w.Put(1, 140);
  w.Put(1, 130);
  EXPECT_EQ(w.Of(1), 140);
  // Sent clears an entry only when the score that went up is at least as good as the waiting one:
  // 120 leaves 140 waiting, 140 clears it.
  w.Sent(1, 120);
  EXPECT_EQ(w.Of(1), 140) << "a better one came meanwhile: it still waits";
  w.Sent(1, 140);
  EXPECT_FALSE(w.Any());
  // In turn: no proper first line, a board that does not exist, a score below zero, and more words
  // than a line may have.
  for (const char* text : {"garbage", "zoki-waiting-scores 1\n9 100\n", "zoki-waiting-scores 1\n1 -5\n",
                           "zoki-waiting-scores 1\n1 100 extra\n"}) {
    SCOPED_TRACE(text);
    MemoryStorage damaged;
    damaged.exists = true;
    damaged.text = text;
    leaderboard::WaitingScores again(std::make_unique<MemoryStorage>(damaged));
    EXPECT_FALSE(again.Any());
  }
  // The storage still belongs to w, so raw is valid. A well-formed file shows that the refusals
  // above come from the damage and not from the reading.
  raw->text = "zoki-waiting-scores 1\n0 12\n2 99\n";
  leaderboard::WaitingScores back(std::make_unique<MemoryStorage>(*raw));
  EXPECT_EQ(back.Of(0), 12);
  EXPECT_EQ(back.Of(2), 99);
  EXPECT_FALSE(back.Of(1));
}

// ---- The ranking screen drawn in the scene, and the game's button. ----

class GameRanking : public ::testing::Test {
 protected:
  // The screen is given the engine, and the package is given the backend and the screen, so the
  // order in which the members are declared has to stay as it is.
  GameRanking() : bed("embedded"), backend(bed.Make()), screen(engine),
                  package(*backend, std::make_unique<MemoryStorage>(), screen) {
    // Starts from the null services and replaces just the three that the ranking needs.
    Services s = null.services();
    s.tasks = &bed.tasks;
    s.backend = backend.get();
    s.leaderboard = &package;
    engine.SetServices(s);
    RegisterScenes(engine, settings);
    EXPECT_TRUE(engine.LoadSceneNow(kGameSceneName));
  }
  // The scene goes first, while the backend and the package that its components were given are
  // still alive; the members are destroyed after this body.
  ~GameRanking() override { engine.UnloadScene(); }
  GameManager& gm() { return *engine.activeScene()->Find("GameManager")->GetComponent<GameManager>(); }
  GameObject* Find(const std::string& name) { return engine.activeScene()->Find(name); }
  // A missing object reads as "(none)", so a comparison fails with a readable text instead of
  // following a null pointer.
  std::string TextOf(const std::string& name) {
    GameObject* o = Find(name);
    return o ? o->GetComponent<Text>()->text : "(none)";
  }
  // Runs a game frame in each round of the wait, so that the engine moves on along with the
  // backend's answers.
  void FramesUntil(const std::function<bool()>& done) {
    bed.Until([&] {
      engine.RunFrame(1.0f / 60.0f);
      return done();
    });
  }

  testing::BackendBed bed;
  NullServices null;
  GameSettings settings;
  Engine engine;
  std::unique_ptr<backend::Backend> backend;
  leaderboard::RankingScreen screen;
  leaderboard::Leaderboard package;
};

TEST_F(GameRanking, TheButtonSendsTheStoredHighScoreOfTheDifficulty) {
  gm().Difficulty = 5;
  gm().RankingTrue();
  EXPECT_EQ(Find("RankingPanel"), nullptr) << "no board for a difficulty outside 0..2";

  gm().Difficulty = 2;
  gm().HighScore_Hard = 187;
  gm().Score = 150;  // the run just ended counts only through the stored high score
  Find("RankingButton")->GetComponent<Button>()->Click();
  ASSERT_NE(Find("RankingPanel"), nullptr);
  EXPECT_EQ(TextOf("RankingTitle"), "HARD");
  // No frame has run since the click, so the panel and its loading text are made within the click
  // itself.
  EXPECT_EQ(TextOf("RankingStatus"), leaderboard::RankingScreen::kLoadingText);
  // The first row becomes active once the answer has arrived and been drawn.
  FramesUntil([&] { return Find("RankingRank[0]")->activeInHierarchy(); });
  EXPECT_FALSE(Find("RankingStatus")->activeInHierarchy());
  EXPECT_EQ(TextOf("RankingRank[0]"), "1");
  EXPECT_EQ(TextOf("RankingScore[0]"), "187");
  EXPECT_TRUE(Find("RankingMine")->activeInHierarchy());
  // The board holds a single score, so the rows after the first stay hidden.
  EXPECT_FALSE(Find("RankingRank[1]")->activeInHierarchy());
  EXPECT_FALSE(Find("RankingRank[10]")->activeInHierarchy());

  // The veil keeps presses off the game; the close button takes the screen away.
  Find("RankingCloseButton")->GetComponent<Button>()->Click();
  // The panel is looked for only after a frame has passed since the click on the close button.
  engine.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(Find("RankingPanel"), nullptr);
}

}  // namespace
}  // namespace zoki
