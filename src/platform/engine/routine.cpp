#include "platform/engine/routine.hpp"

#include <array>
#include <new>

namespace zoki::detail {
namespace {

// Free lists by size class (64-byte steps up to 1 KiB). Routines live on the frame thread only;
// larger frames go to the heap.
constexpr std::size_t kStep = 64;
constexpr std::size_t kClasses = 16;
// The sizes the game's routines have (up to 512 bytes) get frames before the first frame runs.
constexpr std::size_t kReservedClasses = 8;

struct FreeNode {
  FreeNode* next;
};

thread_local std::array<FreeNode*, kClasses> freeLists{};

std::size_t ClassOf(std::size_t size) { return (size + kStep - 1) / kStep - 1; }

thread_local RoutineClock currentClock;

}  // namespace

void ReserveRoutineFrames(std::size_t perClass) {
  static thread_local bool reserved = false;
  if (reserved) return;
  reserved = true;
  for (std::size_t c = 0; c < kReservedClasses; ++c) {
    for (std::size_t n = 0; n < perClass; ++n) {
      auto* node = static_cast<FreeNode*>(::operator new((c + 1) * kStep));
      node->next = freeLists[c];
      freeLists[c] = node;
    }
  }
}

void* RoutineAlloc(std::size_t size) {
  const std::size_t c = ClassOf(size);
  if (c >= kClasses) return ::operator new(size);
  if (FreeNode* node = freeLists[c]) {
    freeLists[c] = node->next;
    return node;
  }
  return ::operator new((c + 1) * kStep);
}

void RoutineFree(void* p, std::size_t size) noexcept {
  const std::size_t c = ClassOf(size);
  if (c >= kClasses) {
    ::operator delete(p);
    return;
  }
  auto* node = static_cast<FreeNode*>(p);
  node->next = freeLists[c];
  freeLists[c] = node;
}

const RoutineClock& CurrentRoutineClock() { return currentClock; }

void SetCurrentRoutineClock(const RoutineClock& clock) { currentClock = clock; }

}  // namespace zoki::detail
