// The version of the game's rules: what a run does for a given start, frame times and presses.
// Raise it with every change that makes a recorded run play differently (a rule, a number, the
// order of a frame's steps, a random draw added or moved); replays of another version are
// refused, by the game and by the server alike.
#pragma once

#include <cstdint>

namespace zoki {

inline constexpr std::uint32_t kRulesVersion = 1;

}  // namespace zoki
