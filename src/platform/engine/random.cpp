#include "platform/engine/random.hpp"

#include <utility>

namespace zoki {

std::int32_t Random::Range(std::int32_t minInclusive, std::int32_t maxInclusive) {
  ++draws_;
  if (maxInclusive < minInclusive) std::swap(minInclusive, maxInclusive);
  if (!forced_.empty()) {
    const std::int32_t v = forced_.front();
    forced_.pop_front();
    if (v >= minInclusive && v <= maxInclusive) return v;
    if (error_.empty()) {
      error_ = "forced draw " + std::to_string(v) + " does not fit draw #" + std::to_string(draws_) +
               ", which asks for a number from " + std::to_string(minInclusive) + " to " +
               std::to_string(maxInclusive);
    }
  }
  // Our own unbiased reduction (rejection sampling) rather than std::uniform_int_distribution,
  // whose results differ between standard libraries: a seed plays the same everywhere.
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxInclusive) - minInclusive) + 1;
  const std::uint64_t range = 0x100000000ull;
  const std::uint64_t limit = range - range % span;
  std::uint64_t x;
  do {
    x = gen_();
    ++steps_;
  } while (x >= limit);
  return static_cast<std::int32_t>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(x % span));
}

}  // namespace zoki
