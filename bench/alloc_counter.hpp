// Counts heap allocations in the benchmark program: every global operator new goes through a
// counter, so a benchmark can report allocations per frame.
#pragma once

#include <cstdint>

namespace zoki::bench {

/// Allocations since the program started.
std::uint64_t AllocationCount();

}  // namespace zoki::bench
