// The spawner: which enemy kind comes next, and which lane a new walker enters.
//
// Kinds k and k + 5 form a pair that shares a gauge slot; the spawner takes the first pair with
// neither kind on the board, the lower kind up to 150 BPM and either kind with equal chance
// above. Only when every pair has a kind on the board does it pick any free kind, shown in the
// sixth gauge slot.
#include <algorithm>
#include <array>

#include "game/game_manager.hpp"
#include "platform/log.hpp"

namespace zoki {

namespace {

void Spawn(GameManager& gm, std::int32_t kind) {
  GameObject* spawn = gm.EnemyRepopPoint;
  const GameObject* templ = gm.EnemyTemplate[static_cast<std::size_t>(kind - 1)];
  if (!spawn || !templ) return;
  GameObject& walker = gm.scene().Instantiate(*templ, spawn->position());
  // Keeps the local values: the walker takes on the spawn point's placement and scale.
  walker.SetParent(spawn);
}

}  // namespace

void GameManager::SummonEnemy() {
  Random& random = engine().random;
  std::int32_t onBoard = 0;
  std::array<std::int32_t, 10> freeList{};
  for (std::size_t j = 0; j < 10; ++j) {
    onBoard += EnemyActive[j];
    freeList[j] = EnemyActive[j] == 1 ? 0 : static_cast<std::int32_t>(j) + 1;
  }
  std::sort(freeList.begin(), freeList.end());

  for (std::int32_t pair = 1; pair <= 5; ++pair) {
    const auto lower = static_cast<std::size_t>(pair - 1);
    if (EnemyActive[lower] != 0 || EnemyActive[lower + 5] != 0) continue;
    std::int32_t kind = pair;
    if (BPM > 150.0f && random.Range(1, 100) > 50) kind = pair + 5;
    EnemyActive[static_cast<std::size_t>(kind - 1)] = 1;
    Spawn(*this, kind);
    if (lower < Gauge.size() && Gauge[lower]) Gauge[lower]->sprite = GaugeSprite[static_cast<std::size_t>(kind)];
    return;
  }

  if (onBoard >= 10) {
    // Every kind is on the board (only a script calling the spawner again and again gets
    // here): there is nothing left to create.
    LogWarning("spawner: all ten enemy kinds are on the board; no walker created");
    return;
  }
  const std::int32_t r = random.Range(onBoard + 1, 10);
  const std::int32_t kind = freeList[static_cast<std::size_t>(r - 1)];
  EnemyActive[static_cast<std::size_t>(kind - 1)] = 1;
  Spawn(*this, kind);
  if (Gauge.size() > 5 && Gauge[5]) Gauge[5]->sprite = GaugeSprite[static_cast<std::size_t>(kind)];
}

std::int32_t GameManager::Attend() {
  std::array<std::int32_t, 5> lanes{1, 2, 3, 4, 5};
  std::int32_t busy = 0;
  for (std::size_t l = 0; l < 5; ++l) {
    if (EnemyPositionActive[l] != 0) {
      ++busy;
      lanes[l] = 0;
    }
  }
  std::sort(lanes.begin(), lanes.end());
  Random& random = engine().random;
  std::int32_t lane;
  if (busy == 5) {
    lane = random.Range(1, 5);
  } else {
    lane = lanes[static_cast<std::size_t>(random.Range(busy + 1, 5) - 1)];
  }
  EnemyPositionActive[static_cast<std::size_t>(lane - 1)] += 1;
  return lane;
}

bool GameManager::Dice(std::int32_t success) { return engine().random.Range(1, 100) <= success; }

}  // namespace zoki
