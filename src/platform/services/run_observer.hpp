// Told when a run of the game starts and when its result is shown: the replay recorder listens,
// and so does a playback, which needs the result the run reaches.
#pragma once

#include <cstdint>

namespace zoki {

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  /// A run has started on `difficulty` at `startTempo` with the hand layout `handLayout`.
  virtual void RunStarted(std::int32_t difficulty, std::int32_t startTempo, std::int32_t handLayout) = 0;
  /// The run's result (Score + 1) has been shown on `difficulty`.
  virtual void RunEnded(std::int32_t difficulty, std::int32_t result) = 0;
};

}  // namespace zoki
