// The player's four moves on the board. Cells are numbered 1..40 row by row, row 1 on top;
// within a row the numbers grow from right to left, so column 1 (where enemies enter) is at the
// right edge. The refusals are exact cell lists, as the board's edges and the difficulty's
// entry zone dictate.
#include "board/board.hpp"
#include "game/game_manager.hpp"
#include "sound/cues.hpp"
#include "sound/sound_manager.hpp"

namespace zoki {

void GameManager::UpPush() {
  if (ZokiPosition <= 8 || NowBeatFlag == 0) return;
  SoundManagerScript->SEPlay(cue::VerticalMove);
  ZokiPosition -= 8;
  PlaceZoki();
}

void GameManager::DownPush() {
  if (ZokiPosition > 32 || NowBeatFlag == 0) return;
  SoundManagerScript->SEPlay(cue::VerticalMove);
  ZokiPosition += 8;
  PlaceZoki();
}

void GameManager::LeftPush() {
  const std::int32_t n = ZokiPosition;
  if (n == 8 || n == 16 || n == 24 || n == 32 || n == 40 || NowBeatFlag == 0) return;
  SoundManagerScript->SEPlay(cue::HorizontalMove);
  ZokiPosition += 1;
  PlaceZoki();
}

void GameManager::RightPush() {
  const std::int32_t n = ZokiPosition;
  const std::int32_t d = Difficulty;
  if (n == d + 3 || n == d + 11 || n == d + 19 || n == d + 27 || n == d + 35 || NowBeatFlag == 0) return;
  SoundManagerScript->SEPlay(cue::HorizontalMove);
  ZokiPosition -= 1;
  PlaceZoki();
}

namespace board {

Vec3 CellPosition(std::int32_t cell) {
  const std::int32_t row = RowOf(cell);
  const std::int32_t column = ColumnOf(cell);
  // Column 1 at the right edge, row 1 on top; the board's centre at the origin of its group.
  const float x = 3.5f - static_cast<float>(column - 1);
  const float y = 2.0f - static_cast<float>(row - 1);
  return {x, y, 0.0f};
}

}  // namespace board
}  // namespace zoki
