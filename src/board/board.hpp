// Board geometry: 40 cells in 5 rows of 8. Cell n lies in row (n - 1) / 8 + 1 (row 1 on top) and
// column (n - 1) % 8 + 1 (column 1, the entry end, at the right edge). A row seen as an enemy's
// path is a lane, entered at cell 8L - 7 and ending at 8L.
#pragma once

#include <cstdint>

#include "platform/engine/math.hpp"

namespace zoki::board {

inline constexpr std::int32_t kRows = 5;
inline constexpr std::int32_t kColumns = 8;
inline constexpr std::int32_t kCells = kRows * kColumns;
/// The far end of the middle lane, where the guitar lies.
inline constexpr std::int32_t kGuitarCell = 24;

constexpr std::int32_t RowOf(std::int32_t cell) { return (cell - 1) / kColumns + 1; }
constexpr std::int32_t ColumnOf(std::int32_t cell) { return (cell - 1) % kColumns + 1; }
constexpr std::int32_t EntryCell(std::int32_t lane) { return 8 * lane - 7; }
constexpr std::int32_t FarEndCell(std::int32_t lane) { return 8 * lane; }
/// The start cell of a difficulty (0 Easy, 1 Normal, 2 Hard): row 3, column difficulty + 3.
constexpr std::int32_t StartCell(std::int32_t difficulty) { return difficulty + 19; }

/// Where cell n stands inside the board group, one world unit a cell.
Vec3 CellPosition(std::int32_t cell);

}  // namespace zoki::board
