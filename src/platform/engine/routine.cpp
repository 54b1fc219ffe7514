#include "platform/engine/routine.hpp"

#include <array>
#include <new>

namespace zoki::detail {
namespace {

// Free lists by size class (64-byte steps up to 1 KiB). Routines live on the frame thread only;
// larger frames go to the heap.
constexpr std::size_t kStep = 64;
constexpr std::size_t kClasses = 16;

struct FreeNode {
  FreeNode* next;
};

thread_local std::array<FreeNode*, kClasses> freeLists{};

std::size_t ClassOf(std::size_t size) { return (size + kStep - 1) / kStep - 1; }

thread_local RoutineClock currentClock;

}  // namespace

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
