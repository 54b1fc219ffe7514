// Many autoplayed runs on every difficulty and start tempo, with the board's bookkeeping checked
// against the walkers actually present after every frame.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "app/bot.hpp"
#include "board_fixture.hpp"

namespace zoki::board_test {
namespace {

// Checks, after each frame, that what the game manager counts is what stands on the board.
class BoardAudit {
 public:
  /// Returns the first broken rule found after this frame, or an empty string.
  std::string Check(Scene& scene) {
    GameManager& gm = *scene.Find("GameManager")->GetComponent<GameManager>();
    const Zoki& figure = *gm.Zoki->GetComponent<Zoki>();
    std::ostringstream err;

    // A walker on the figure's cell at the end of the last frame must have been reported by now.
    if (touchPending_ && figure.HitFlag == 0) err << "a walker stood on the figure's cell " << touchCell_ << " and no contact followed; ";
    if (figure.HitFlag != 0 && !hitSeen_) {
      hitSeen_ = true;
      if (!touchPending_) err << "contact with no walker on the figure's cell; ";
    }
    touchPending_ = false;

    // The spawner puts every walker under the spawn point.
    std::vector<const Enemy*> walkers;
    for (const GameObject* o : gm.EnemyRepopPoint->children()) {
      if (const Enemy* e = o->GetComponent<Enemy>()) walkers.push_back(e);
    }
    if (walkers.size() > 5) err << walkers.size() << " walkers; ";

    std::vector<std::int32_t> kinds(10, 0);
    std::vector<std::int32_t> lanes(5, 0);
    for (const Enemy* e : walkers) {
      kinds[static_cast<std::size_t>(e->kind() - 1)] += 1;
      const std::int32_t pos = e->EnemyPosition;
      if (pos == 0) continue;
      if (pos < 1 || pos > board::kCells) {
        err << "a walker on cell " << pos << "; ";
        continue;
      }
      const std::int32_t row = board::RowOf(pos);
      lanes[static_cast<std::size_t>(row - 1)] += 1;
      const std::uint64_t id = e->gameObject().order();
      auto [it, fresh] = lane_.try_emplace(id, row);
      if (fresh && board::ColumnOf(pos) != 1) err << "kind " << e->kind() << " first seen on cell " << pos << ", not an entry cell; ";
      if (it->second != row) err << "kind " << e->kind() << " left lane " << it->second << " for cell " << pos << "; ";
      const Vec3 at = e->gameObject().position();
      const Vec3 cell = gm.Boxes[static_cast<std::size_t>(pos - 1)]->position();
      if (std::abs(at.x - cell.x) > 1e-3f || std::abs(at.y - cell.y) > 1e-3f) err << "kind " << e->kind() << " is not where its cell " << pos << " is; ";
      if (gm.NowBeatFlag != 0 && figure.HitFlag == 0 && pos == gm.ZokiPosition) {
        touchPending_ = true;
        touchCell_ = pos;
      }
    }
    for (std::size_t k = 0; k < 10; ++k) {
      if (kinds[k] > 1) err << kinds[k] << " walkers of kind " << k + 1 << "; ";
      if (gm.EnemyActive[k] != kinds[k]) err << "EnemyActive[" << k << "] is " << gm.EnemyActive[k] << " with " << kinds[k] << " present; ";
    }
    if (gm.EnemyPositionActive != lanes) {
      err << "lane counters";
      for (std::int32_t n : gm.EnemyPositionActive) err << ' ' << n;
      err << " but walkers on the board by lane";
      for (std::int32_t n : lanes) err << ' ' << n;
      err << "; ";
    }
    return err.str();
  }

  /// A new scene (a retry): forget the walkers and the contact of the last one.
  void NewScene() {
    lane_.clear();
    touchPending_ = false;
    hitSeen_ = false;
  }

 private:
  std::map<std::uint64_t, std::int32_t> lane_;  // lane of each walker seen on the board
  bool touchPending_ = false;
  std::int32_t touchCell_ = 0;
  bool hitSeen_ = false;
};

class SoakTest : public BoardTest {};

TEST_F(SoakTest, TwoHundredAutoplayedRunsKeepTheBoardConsistent) {
  constexpr int kRuns = 200;
  constexpr int kBarCap = 40;
  struct Setting {
    std::int32_t difficulty, bpm;
  };
  const Setting settings[] = {{0, 120}, {1, 140}, {2, 180}, {1, 120}, {2, 140}, {0, 180}};
  auto choose = [&](int run) {
    const Setting& s = settings[static_cast<std::size_t>(run) % std::size(settings)];
    prefs.SetInt("SavedDifficulty", s.difficulty);
    for (const char* key : {"SavedBPM_Easy", "SavedBPM_Normal", "SavedBPM_Hard"}) prefs.SetInt(key, s.bpm);
  };
  choose(0);
  engine.random.Seed(2024);
  ASSERT_TRUE(engine.LoadSceneNow(kGameSceneName));

  BotConfig config;
  config.blunderChance = 0.035;  // now and then a careless step, so that runs end
  config.seed = 99;
  AutoPlayer player(engine, config, kBarCap);
  BoardAudit audit;
  int runs = 0;
  long long bars = 0;
  long long frames = 0;
  int pickups = 0;
  int returns = 0;
  std::int32_t guitarTaken = 0;
  std::map<int, int> capped;
  while (runs < kRuns) {
    player.BeforeFrame();
    engine.RunFrame(kDt);
    ++frames;
    if (engine.time.frameCount == 0) audit.NewScene();  // the retry's reload just happened
    pickups += CountCue(16);
    cues.clear();
    const std::int32_t taken = gm().GuitarScript->HitFlag;
    if (engine.time.frameCount > 0 && guitarTaken == 1 && taken == 0) ++returns;
    guitarTaken = taken;
    const std::string broken = audit.Check(*engine.activeScene());
    ASSERT_TRUE(broken.empty()) << "run " << runs + 1 << ", frame " << engine.time.frameCount << ": " << broken;
    if (const std::optional<RunRecord> r = player.AfterFrame()) {
      ++runs;
      bars += r->bars;
      EXPECT_EQ(r->result, r->start + r->bars + 1) << "run " << r->run;
      if (r->bars >= kBarCap) capped[r->difficulty] += 1;
      choose(runs);
    }
    ASSERT_LT(player.framesInPhase(), 60u * 60u * 10u) << "run " << runs + 1 << " is stuck";
  }
  std::printf("[ soak     ] %d runs, %lld bars, %lld frames, %d guitars taken and %d back; runs that reached %d bars by difficulty: %d %d %d\n",
              runs, bars, frames, pickups, returns, kBarCap, capped[0], capped[1], capped[2]);
  EXPECT_GT(returns, 0) << "no run lasted long enough to see the guitar come back";
}

}  // namespace
}  // namespace zoki::board_test
