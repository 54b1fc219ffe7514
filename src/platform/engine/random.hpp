// Random whole numbers from closed ranges, seedable, with a queue of forced draws.
//
// Scripts and tests force the next draws ("the spawner's coin comes up 51"); a forced value
// outside the range its draw asks for is an error in the script, recorded for the driver to
// report, and the draw falls back to the generator.
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <utility>
#include <string>
#include <vector>

namespace zoki {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { Seed(seed); }
  void Seed(std::uint64_t seed) {
    gen_.seed(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32)));
    seed_ = seed;
    steps_ = 0;
  }

  /// The generator's place: the seed it was last given and how many numbers it has produced
  /// since. Restore puts a generator (of any program, on any platform) at that same place.
  std::uint64_t seed() const { return seed_; }
  std::uint64_t steps() const { return steps_; }
  void Restore(std::uint64_t seed, std::uint64_t steps, std::uint64_t draws) {
    Seed(seed);
    gen_.discard(steps);
    steps_ = steps;
    draws_ = draws;
  }

  /// A uniform whole number from minInclusive to maxInclusive, both included.
  std::int32_t Range(std::int32_t minInclusive, std::int32_t maxInclusive);

  /// The next draws return these values, in order, before the generator is asked again.
  void Force(const std::vector<std::int32_t>& values) { forced_.insert(forced_.end(), values.begin(), values.end()); }
  std::size_t ForcedLeft() const { return forced_.size(); }
  const std::deque<std::int32_t>& forced() const { return forced_; }
  void ClearForced() { forced_.clear(); }
  /// The first forced draw that did not fit its range, or empty. Cleared by taking it.
  std::string TakeError() { return std::exchange(error_, {}); }
  std::uint64_t drawCount() const { return draws_; }

 private:
  std::mt19937 gen_;
  std::deque<std::int32_t> forced_;
  std::string error_;
  std::uint64_t draws_ = 0;
  std::uint64_t seed_ = 1;
  std::uint64_t steps_ = 0;
};

}  // namespace zoki
