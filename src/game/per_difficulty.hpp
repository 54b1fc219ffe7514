// The fields that come in threes, one for each difficulty (`HighScore_Easy`, `HighScore_Normal`,
// `HighScore_Hard` and the like), looked up by the difficulty's number: 0 Easy, 1 Normal, 2 Hard.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/game_manager.hpp"
#include "game/saved_progress.hpp"

namespace zoki {

/// True for the three difficulties; the game never stores another.
constexpr bool IsDifficulty(std::int32_t d) { return d >= 0 && d <= 2; }

template <class T>
struct PerDifficulty {
  std::array<T GameManager::*, 3> fields;

  /// The field of difficulty d, which must be 0, 1 or 2.
  T& Of(GameManager& gm, std::int32_t d) const { return gm.*fields[static_cast<std::size_t>(d)]; }
  const T& Of(const GameManager& gm, std::int32_t d) const { return gm.*fields[static_cast<std::size_t>(d)]; }
};

/// A three of saved integers: each field with its key in the saved progress.
struct SavedPerDifficulty : PerDifficulty<std::int32_t> {
  std::array<prefs::IntKey, 3> keys;

  const prefs::IntKey& KeyOf(std::int32_t d) const { return keys[static_cast<std::size_t>(d)]; }
  /// Reads the three fields from the store (their defaults where absent).
  void ReadAll(GameManager& gm, const Engine& engine) const {
    for (std::int32_t d = 0; d < 3; ++d) Of(gm, d) = prefs::Read(engine, KeyOf(d));
  }
};

inline constexpr SavedPerDifficulty kHighScores{
    {{&GameManager::HighScore_Easy, &GameManager::HighScore_Normal, &GameManager::HighScore_Hard}},
    {prefs::kHighScoreEasy, prefs::kHighScoreNormal, prefs::kHighScoreHard}};
inline constexpr SavedPerDifficulty kSavedTempos{
    {{&GameManager::SavedBPM_Easy, &GameManager::SavedBPM_Normal, &GameManager::SavedBPM_Hard}},
    {prefs::kSavedBpmEasy, prefs::kSavedBpmNormal, prefs::kSavedBpmHard}};
/// The unlock states of the difficulties themselves, and of the tempos 140 and 180 on each.
inline constexpr SavedPerDifficulty kDifficultyLocks{
    {{&GameManager::Lock_Easy, &GameManager::Lock_Normal, &GameManager::Lock_Hard}},
    {prefs::kLockEasy, prefs::kLockNormal, prefs::kLockHard}};
inline constexpr SavedPerDifficulty kLocks140{
    {{&GameManager::Lock140_Easy, &GameManager::Lock140_Normal, &GameManager::Lock140_Hard}},
    {prefs::kLock140Easy, prefs::kLock140Normal, prefs::kLock140Hard}};
inline constexpr SavedPerDifficulty kLocks180{
    {{&GameManager::Lock180_Easy, &GameManager::Lock180_Normal, &GameManager::Lock180_Hard}},
    {prefs::kLock180Easy, prefs::kLock180Normal, prefs::kLock180Hard}};

/// The buttons of the difficulties and their pictures by unlock state.
inline constexpr PerDifficulty<Image*> kDifficultyImages{{&GameManager::EasyImage, &GameManager::NormalImage, &GameManager::HardImage}};
inline constexpr PerDifficulty<const Sprite*> kOpenSprites{{&GameManager::EasySprite, &GameManager::NormalSprite, &GameManager::HardSprite}};
inline constexpr PerDifficulty<const Sprite*> kAdSprites{{&GameManager::Easy_Ad, &GameManager::Normal_Ad, &GameManager::Hard_Ad}};
inline constexpr PerDifficulty<const Sprite*> kLockSprites{{&GameManager::Easy_Lock, &GameManager::Normal_Lock, &GameManager::Hard_Lock}};

}  // namespace zoki
