// The ranking button: the stored high score of the difficulty goes to that difficulty's board.
#include "game/game_manager.hpp"
#include "game/per_difficulty.hpp"
#include "platform/leaderboard/leaderboard.hpp"
#include "platform/services/services.hpp"

namespace zoki {

void GameManager::RankingTrue() {
  if (!IsDifficulty(Difficulty)) return;
  // The best result stored for the difficulty, not the run just ended: the result screen has
  // already raised it.
  const std::int32_t best = kHighScores.Of(*this, Difficulty);
  services().leaderboard->GetLoader().SendScoreAndShowRanking(static_cast<double>(best), Difficulty);
}

}  // namespace zoki
