// Verification of a run: the replay is played through the game's own rules with nothing around
// them (no window, no sound, no adverts beyond what the replay says the game heard, no network,
// no clock) and the result it reaches is the run's. The server takes a score only when this
// result equals it. Deterministic, single-threaded and cheap: a ten-minute run plays in a few
// milliseconds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zoki::replay {

struct VerifyLimits {
  /// A replay of more frames is refused before it plays (its header says how many it has).
  std::uint64_t maxFrames = 60ull * 60 * 60 * 4;  // four hours at 60 frames a second
};

struct Verdict {
  /// The replay played and its run reached a result.
  bool played = false;
  std::int32_t result = 0;
  std::int32_t difficulty = -1;
  /// Why it did not play or reached no result; empty when it did.
  std::string reason;
};

Verdict VerifyReplay(std::string_view bytes, const VerifyLimits& limits = {});

}  // namespace zoki::replay
