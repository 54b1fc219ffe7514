// Unlock codes: the number that names the one choice a rewarded advert is to open. A press on an
// unlockable choice records its code (selection.cpp), and the advert's grant opens what the code
// names (ads/rewarded_advert.cpp): both read this one table.
#pragma once

#include <array>
#include <cstdint>

#include "game/game_manager.hpp"
#include "game/pref_keys.hpp"

namespace zoki {

struct UnlockCode {
  std::int32_t code;
  /// The unlock state it opens (sets to 2), and where that state is saved.
  std::int32_t GameManager::*state;
  prefs::IntKey key;
  /// The difficulty it opens, or on which it opens a start tempo.
  std::int32_t difficulty;
  /// 0 when it opens the difficulty; else the start tempo it opens (140 or 180), which the grant
  /// also selects and saves as that difficulty's tempo.
  std::int32_t tempo;
};

/// Normal has no code: it is always open.
inline constexpr std::array<UnlockCode, 8> kUnlockCodes{{
    {1, &GameManager::Lock_Easy, prefs::kLockEasy, 0, 0},
    {2, &GameManager::Lock_Hard, prefs::kLockHard, 2, 0},
    {3, &GameManager::Lock140_Easy, prefs::kLock140Easy, 0, 140},
    {4, &GameManager::Lock180_Easy, prefs::kLock180Easy, 0, 180},
    {5, &GameManager::Lock140_Normal, prefs::kLock140Normal, 1, 140},
    {6, &GameManager::Lock180_Normal, prefs::kLock180Normal, 1, 180},
    {7, &GameManager::Lock140_Hard, prefs::kLock140Hard, 2, 140},
    {8, &GameManager::Lock180_Hard, prefs::kLock180Hard, 2, 180},
}};

/// The entry of `code`, or null for a code that opens nothing (0, or outside 1..8).
constexpr const UnlockCode* FindUnlockCode(std::int32_t code) {
  for (const UnlockCode& c : kUnlockCodes) {
    if (c.code == code) return &c;
  }
  return nullptr;
}

/// The code of difficulty d (tempo 0), or of start tempo `tempo` on difficulty d; null for none.
constexpr const UnlockCode* UnlockCodeFor(std::int32_t difficulty, std::int32_t tempo) {
  for (const UnlockCode& c : kUnlockCodes) {
    if (c.difficulty == difficulty && c.tempo == tempo) return &c;
  }
  return nullptr;
}

}  // namespace zoki
