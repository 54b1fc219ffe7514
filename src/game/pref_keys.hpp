// The saved progress: every key of the preference store the game uses, with its type and its
// default. Start-up and the tests read defaults from this one table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zoki::prefs {

struct IntKey {
  std::string_view key;
  std::int32_t fallback;
};
struct FloatKey {
  std::string_view key;
  float fallback;
};

inline constexpr IntKey kLockEasy{"Lock_Easy", 1};
inline constexpr IntKey kLockNormal{"Lock_Normal", 2};
inline constexpr IntKey kLockHard{"Lock_Hard", 0};
inline constexpr IntKey kLock140Easy{"Lock140_Easy", 0};
inline constexpr IntKey kLock180Easy{"Lock180_Easy", 0};
inline constexpr IntKey kLock140Normal{"Lock140_Normal", 0};
inline constexpr IntKey kLock180Normal{"Lock180_Normal", 0};
inline constexpr IntKey kLock140Hard{"Lock140_Hard", 0};
inline constexpr IntKey kLock180Hard{"Lock180_Hard", 0};
inline constexpr FloatKey kSavedVolume{"SavedVolume", 0.3f};
inline constexpr IntKey kSavedDifficulty{"SavedDifficulty", 1};
inline constexpr IntKey kRetryFlag{"RetryFlag", 0};
inline constexpr IntKey kHighScoreEasy{"HighScore_Easy", 0};
inline constexpr IntKey kHighScoreNormal{"HighScore_Normal", 0};
inline constexpr IntKey kHighScoreHard{"HighScore_Hard", 0};
inline constexpr IntKey kHighScore{"HighScore", 0};  // the reset total; written, never read
inline constexpr IntKey kControl{"Control", 0};
inline constexpr IntKey kSavedBpmEasy{"SavedBPM_Easy", 120};
inline constexpr IntKey kSavedBpmNormal{"SavedBPM_Normal", 120};
inline constexpr IntKey kSavedBpmHard{"SavedBPM_Hard", 120};

/// Every integer key, in the order of the table.
inline constexpr std::array<IntKey, 19> kIntKeys{
    kLockEasy,        kLockNormal,      kLockHard,        kLock140Easy,     kLock180Easy,
    kLock140Normal,   kLock180Normal,   kLock140Hard,     kLock180Hard,     kSavedDifficulty,
    kRetryFlag,       kHighScoreEasy,   kHighScoreNormal, kHighScoreHard,   kHighScore,
    kControl,         kSavedBpmEasy,    kSavedBpmNormal,  kSavedBpmHard};

}  // namespace zoki::prefs
