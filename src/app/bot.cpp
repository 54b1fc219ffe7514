#include "app/bot.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "board/board.hpp"
#include "board/enemy.hpp"
#include "board/guitar.hpp"
#include "game/game_manager.hpp"
#include "game/zoki.hpp"
#include "platform/engine/engine.hpp"

namespace zoki {

namespace {

constexpr int kMaxHorizon = 64;
// The close button of a full-screen advert, as the advert layer names it.
constexpr const char* kAdCloseButton = "AdCloseButton";
constexpr const char* kStartButton = "StartButton";
using CellMask = std::uint64_t;  // bit n - 1 for cell n
constexpr CellMask Bit(std::int32_t cell) { return CellMask{1} << static_cast<unsigned>(cell - 1); }

// What the bot knows of one walker, stepped forward the way the walker steps itself.
struct Forecast {
  std::int32_t lane = 0;    // 0 until it has entered and while the lane is unknown
  std::int32_t column = 0;  // 0 while waiting at the spawn point
  std::int32_t life = 8;
  std::int32_t beatFlag = 0;
  const std::vector<std::int32_t>* steps = nullptr;
  std::uint8_t laneGuess = 0;  // lanes it may have entered, bit L - 1, once it has
  bool gone = false;

  void Take(std::int32_t flag) {
    if (gone || flag < 2 || flag > 16) return;
    const std::int32_t i = flag - 2;
    if (beatFlag == i + 1) return;
    if (life == 0 && beatFlag == 15) {
      gone = true;
      return;
    }
    beatFlag = i + 1;
    if (life != 0 && (*steps)[static_cast<std::size_t>(i)] == 1) {
      life -= 1;
      column += 1;
    }
  }
  bool OnBoard() const { return !gone && column >= 1; }
};

std::int32_t NextFlag(std::int32_t flag) { return flag >= 16 ? 1 : flag + 1; }

struct Neighbours {
  std::array<std::int32_t, 5> cells{};
  std::array<BotMove, 5> moves{};
  int count = 0;
};

// The figure's choices from a cell: stay, or each move the game accepts there.
Neighbours Choices(std::int32_t cell, std::int32_t difficulty) {
  Neighbours n;
  auto add = [&](std::int32_t c, BotMove m) {
    n.cells[static_cast<std::size_t>(n.count)] = c;
    n.moves[static_cast<std::size_t>(n.count)] = m;
    ++n.count;
  };
  add(cell, BotMove::None);
  const std::int32_t row = board::RowOf(cell);
  const std::int32_t column = board::ColumnOf(cell);
  if (row > 1) add(cell - 8, BotMove::Up);
  if (row < board::kRows) add(cell + 8, BotMove::Down);
  if (column < board::kColumns) add(cell + 1, BotMove::Left);
  if (column > difficulty + 3) add(cell - 1, BotMove::Right);
  return n;
}

// Sets of cells as bit masks, and the figure's moves applied to a whole set at once.
constexpr CellMask kBoard = (CellMask{1} << board::kCells) - 1;
constexpr CellMask ColumnCells(std::int32_t column) {
  CellMask m = 0;
  for (std::int32_t lane = 1; lane <= board::kRows; ++lane) m |= Bit(board::EntryCell(lane) + column - 1);
  return m;
}
struct Area {
  CellMask cells = 0;    // where the figure may stand: columns difficulty + 3 .. 8
  CellMask nearEnd = 0;  // its column difficulty + 3, from which it may not move right
  explicit Area(std::int32_t difficulty) {
    for (std::int32_t c = difficulty + 3; c <= board::kColumns; ++c) cells |= ColumnCells(c);
    nearEnd = ColumnCells(difficulty + 3);
  }
  /// Every cell one move (or none) away from a cell of `from`.
  CellMask After(CellMask from) const {
    const CellMask up = from >> 8;
    const CellMask down = (from << 8) & kBoard;
    const CellMask left = (from & ~ColumnCells(8)) << 1;
    const CellMask right = (from & ~nearEnd) >> 1;
    return (from | up | down | left | right) & cells;
  }
  /// Every cell from which one move (or none) reaches a cell of `to`.
  CellMask Before(CellMask to) const {
    const CellMask fromBelow = to >> 8;
    const CellMask fromAbove = (to << 8) & kBoard;
    const CellMask fromRight = (to >> 1) & ~ColumnCells(8);
    const CellMask fromLeft = (to << 1) & ~nearEnd & kBoard;
    return (to | fromBelow | fromAbove | fromRight | fromLeft) & cells;
  }
};

// Where the figure can stay clear, worked backwards over the forecast. A cell is clear for step t
// when no walker stands on it during step t nor arrives on it at step t + 1; the guitar cell, while
// the guitar is shown and no walker stands there, wins outright, since taking it clears the board
// in the same frame.
struct Clearance {
  std::array<CellMask, kMaxHorizon + 2> clear{};  // survives from step t to the end of the horizon

  void Solve(const std::array<CellMask, kMaxHorizon + 2>& occupied, int steps, const Area& area, bool guitarShown) {
    clear[static_cast<std::size_t>(steps + 1)] = area.cells;
    for (int t = steps; t >= 0; --t) {
      const auto ti = static_cast<std::size_t>(t);
      const CellMask open = area.cells & ~(occupied[ti] | occupied[ti + 1]);
      clear[ti] = open & area.Before(clear[ti + 1]);
      if (guitarShown && (occupied[ti] & Bit(board::kGuitarCell)) == 0) clear[ti] |= Bit(board::kGuitarCell) & area.cells;
    }
  }
};

/// For each cell, the number of steps it can stay clear from now, up to `steps` + 1.
std::array<int, board::kCells + 1> Depths(const std::array<CellMask, kMaxHorizon + 2>& occupied, int steps, const Area& area,
                                          bool guitarShown) {
  std::array<int, board::kCells + 1> depth{};
  Clearance c;
  for (int k = 0; k <= steps; ++k) {
    c.Solve(occupied, k, area, guitarShown);
    for (std::int32_t cell = 1; cell <= board::kCells; ++cell) {
      if (c.clear[0] & Bit(cell)) depth[static_cast<std::size_t>(cell)] = k + 1;
    }
  }
  return depth;
}

struct Forecasts {
  std::array<CellMask, kMaxHorizon + 2> known{};   // walkers whose lane is known
  std::array<CellMask, kMaxHorizon + 2> either{};  // and every lane a new one might take
};

Forecasts Foresee(const GameManager& gm, int h) {
  std::vector<Forecast> walkers;
  if (gm.EnemyRepopPoint) {
    for (const GameObject* o : gm.EnemyRepopPoint->children()) {
      const Enemy* e = o->GetComponent<Enemy>();
      if (!e || o->destroyed()) continue;
      Forecast f;
      if (e->EnemyPosition != 0) {
        f.lane = board::RowOf(e->EnemyPosition);
        f.column = board::ColumnOf(e->EnemyPosition);
      }
      f.life = e->EnemyLife;
      f.beatFlag = e->EnemyBeatFlag;
      f.steps = &e->Steps;
      if (f.steps->size() < 16) continue;
      walkers.push_back(f);
    }
  }
  Forecasts out;
  std::int32_t flag = gm.NowBeatFlag;
  for (int t = 0; t <= h + 1; ++t) {
    if (t > 0) flag = NextFlag(flag);
    // At t = 0 only walkers made in the last frame have yet to take the present sixteenth.
    for (Forecast& f : walkers) f.Take(flag);
    std::uint8_t taken = 0;
    int guessing = 0;
    for (const Forecast& f : walkers) {
      if (f.OnBoard() && f.lane != 0) taken = static_cast<std::uint8_t>(taken | (1u << (f.lane - 1)));
      if (f.OnBoard() && f.lane == 0) ++guessing;
    }
    for (Forecast& f : walkers) {
      if (!f.OnBoard() || f.lane != 0 || f.laneGuess != 0) continue;
      // It has just entered: the spawner's lane choice prefers free lanes.
      const auto freeLanes = static_cast<std::uint8_t>(~taken & 0x1f);
      const int freeCount = std::popcount(freeLanes);
      f.laneGuess = (freeCount == 0 || freeCount < guessing) ? std::uint8_t{0x1f} : freeLanes;
    }
    CellMask known = 0;
    CellMask either = 0;
    for (const Forecast& f : walkers) {
      if (!f.OnBoard()) continue;
      if (f.lane != 0) {
        known |= Bit(board::EntryCell(f.lane) + f.column - 1);
      } else {
        for (std::int32_t lane = 1; lane <= board::kRows; ++lane) {
          if (f.laneGuess & (1u << (lane - 1))) either |= Bit(board::EntryCell(lane) + std::min(f.column, 8) - 1);
        }
      }
    }
    out.known[static_cast<std::size_t>(t)] = known;
    out.either[static_cast<std::size_t>(t)] = known | either;
  }
  return out;
}

}  // namespace

Bot::Bot(const BotConfig& config) : config_(config), rng_(config.seed) {
  config_.horizon = std::clamp(config_.horizon, 1, kMaxHorizon);
}

BotMove Bot::Decide(const GameManager& gm) {
  if (gm.NowBeatFlag == 0 || gm.NowBeatFlag == lastFlag_) return BotMove::None;
  lastFlag_ = gm.NowBeatFlag;
  if (config_.blunderChance > 0.0 && std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < config_.blunderChance) {
    const Neighbours n = Choices(gm.ZokiPosition, gm.Difficulty);
    return n.moves[static_cast<std::size_t>(std::uniform_int_distribution<int>(0, n.count - 1)(rng_))];
  }
  return Plan(gm, false);
}

BotMove Bot::GiveUp(const GameManager& gm) {
  if (gm.NowBeatFlag == 0 || gm.NowBeatFlag == lastFlag_) return BotMove::None;
  lastFlag_ = gm.NowBeatFlag;
  return Plan(gm, true);
}

BotMove Bot::Plan(const GameManager& gm, bool giveUp) {
  const std::int32_t here = gm.ZokiPosition;
  const std::int32_t d = gm.Difficulty;
  if (here < 1 || here > board::kCells || d < 0 || d > 2) return BotMove::None;
  const int h = config_.horizon;
  const Area area(d);
  const bool guitar = gm.GuitarScript && gm.GuitarScript->HitFlag == 0 && !giveUp;
  const Forecasts f = Foresee(gm, h);
  const Neighbours n = Choices(here, d);

  // Counting every lane an unseen walker might take; if no choice stays clear that way, how
  // long each stays clear, and then the same counting only the walkers whose lane is known.
  Clearance careful;
  careful.Solve(f.either, h, area, guitar);
  std::array<int, 5> score{};
  std::array<int, 5> hope{};
  bool anyClear = false;
  for (int k = 0; k < n.count; ++k) anyClear = anyClear || (careful.clear[0] & Bit(n.cells[static_cast<std::size_t>(k)])) != 0;
  if (anyClear && !giveUp) {
    for (int k = 0; k < n.count; ++k) score[static_cast<std::size_t>(k)] = (careful.clear[0] & Bit(n.cells[static_cast<std::size_t>(k)])) ? 1 : 0;
  } else {
    const auto depth = Depths(f.either, h, area, guitar);
    const auto hopeful = Depths(f.known, h, area, guitar);
    for (int k = 0; k < n.count; ++k) {
      const auto c = static_cast<std::size_t>(n.cells[static_cast<std::size_t>(k)]);
      score[static_cast<std::size_t>(k)] = depth[c];
      hope[static_cast<std::size_t>(k)] = hopeful[c];
    }
  }

  if (giveUp) {
    // Where a walker comes soonest; never the guitar, which would clear the board.
    int best = -1;
    for (int k = 0; k < n.count; ++k) {
      const auto ki = static_cast<std::size_t>(k);
      if (gm.GuitarScript && gm.GuitarScript->HitFlag == 0 && n.cells[ki] == board::kGuitarCell) continue;
      if (best < 0 || score[ki] < score[static_cast<std::size_t>(best)]) best = k;
    }
    return best < 0 ? BotMove::None : n.moves[static_cast<std::size_t>(best)];
  }

  // Among the choices that stay clear longest: the one that reaches the guitar soonest, then the
  // one with the most room (clear cells within reach over the coming steps), then staying put.
  int best = 0;
  int bestGuitar = 0;
  long bestRoom = -1;
  for (int k = 0; k < n.count; ++k) {
    const auto ki = static_cast<std::size_t>(k);
    int guitarAt = h + 2;
    long room = 0;
    CellMask reach = Bit(n.cells[ki]) & careful.clear[0];
    for (int t = 0; t <= h && reach != 0; ++t) {
      if (guitar && (reach & Bit(board::kGuitarCell)) && guitarAt > t) guitarAt = t;
      room += std::popcount(reach);
      reach = area.After(reach) & careful.clear[static_cast<std::size_t>(t + 1)];
    }
    const auto bi = static_cast<std::size_t>(best);
    const bool better = k > 0 && (score[ki] != score[bi]   ? score[ki] > score[bi]
                                  : hope[ki] != hope[bi]   ? hope[ki] > hope[bi]
                                  : guitarAt != bestGuitar ? guitarAt < bestGuitar
                                                           : room > bestRoom);
    if (k == 0 || better) {
      best = k;
      bestGuitar = guitarAt;
      bestRoom = room;
    }
  }
  return n.moves[static_cast<std::size_t>(best)];
}

void QueueMove(Engine& engine, BotMove move) {
  Key key;
  switch (move) {
    case BotMove::Up:
      key = Key::Up;
      break;
    case BotMove::Down:
      key = Key::Down;
      break;
    case BotMove::Left:
      key = Key::Left;
      break;
    case BotMove::Right:
      key = Key::Right;
      break;
    case BotMove::None:
    default:
      return;
  }
  engine.input.QueueKey(key, true);
  engine.input.QueueKey(key, false);
}

AutoPlayer::AutoPlayer(Engine& engine, const BotConfig& config, int barCap) : engine_(engine), bot_(config), barCap_(barCap) {}

GameManager* AutoPlayer::Game() const {
  Scene* scene = engine_.activeScene();
  GameObject* o = scene ? scene->Find("GameManager") : nullptr;
  return o ? o->GetComponent<GameManager>() : nullptr;
}

void AutoPlayer::BeforeFrame() {
  GameManager* gm = Game();
  if (!gm) return;
  switch (phase_) {
    case Phase::Title:
      // A tap on the title, as a player's; after a retry the start-up has skipped the title.
      if (gm->TitleCallFlag == 0 && gm->Title) QueueClickOn(engine_, *gm->Title);
      Enter(Phase::Wipe);
      break;
    case Phase::Wipe:
      if (gm->Title && gm->Title->activeSelf()) break;
      if (gm->NowBeatFlag == 0) {
        // The start button, pressed as a player presses it (again now and then, should a press
        // have gone to something in front of it).
        GameObject* start = engine_.activeScene()->Find(kStartButton);
        if (start && framesInPhase_ % 30 == 0) QueueClickOn(engine_, *start);
        break;
      }
      start_ = gm->Score;
      difficulty_ = gm->Difficulty;
      bot_.NewRun();
      Enter(Phase::Playing);
      [[fallthrough]];
    case Phase::Playing: {
      const BotMove move = gm->Score - start_ >= barCap_ ? bot_.GiveUp(*gm) : bot_.Decide(*gm);
      QueueMove(engine_, move);
      break;
    }
    case Phase::Over:
    case Phase::Reloading:
      break;
  }
}

std::optional<RunRecord> AutoPlayer::AfterFrame() {
  ++framesInPhase_;
  GameManager* gm = Game();
  if (!gm) return std::nullopt;
  switch (phase_) {
    case Phase::Playing: {
      const Zoki* figure = gm->Zoki ? gm->Zoki->GetComponent<Zoki>() : nullptr;
      if (figure && figure->HitFlag != 0) Enter(Phase::Over);
      break;
    }
    case Phase::Over:
      // An advert before the result: close it as a player would, once it has been up a while.
      if (framesInPhase_ % 60 == 0) {
        GameObject* close = engine_.activeScene()->Find(kAdCloseButton);
        const Button* button = close ? close->GetComponent<Button>() : nullptr;
        if (button && close->activeInHierarchy() && button->interactable) button->Click();
      }
      if (gm->GameoverGroup && gm->GameoverGroup->activeSelf()) {
        RunRecord r;
        r.run = ++runs_;
        r.difficulty = difficulty_;
        r.start = start_;
        r.result = gm->Score + 1;
        r.bars = gm->Score - start_;
        gm->RetryButton();
        Enter(Phase::Reloading);
        return r;
      }
      break;
    case Phase::Reloading:
      // The retry's reload has happened once the new scene has run no frame yet.
      if (engine_.time.frameCount == 0) Enter(Phase::Title);
      break;
    case Phase::Title:
    case Phase::Wipe:
      break;
  }
  return std::nullopt;
}

}  // namespace zoki
