// A bounded single-producer single-consumer queue with no lock and no allocation after
// construction: the frame thread pushes play commands, the audio callback pops them.
//
// One thread may call TryPush, one other thread TryPop; each side only writes its own index,
// and the acquire/release pair on the indices hands the slot contents over.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <utility>

namespace zoki::audio {

template <typename T, std::size_t Capacity>
class SpscQueue {
  static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

 public:
  /// Producer side. False when the queue is full; `value` is then left as it was.
  bool TryPush(T&& value) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == Capacity) return false;
    slots_[tail & (Capacity - 1)] = std::move(value);
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  /// Consumer side. False when the queue is empty. The slot is moved from, so whatever it held
  /// (a shared pointer, say) leaves with `out` and nothing is released inside the queue.
  bool TryPop(T& out) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    out = std::move(slots_[head & (Capacity - 1)]);
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

  static constexpr std::size_t kCapacity = Capacity;

 private:
  // The two indices live on separate cache lines so the threads do not fight over one line.
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> tail_{0};
  alignas(64) std::array<T, Capacity> slots_{};
};

}  // namespace zoki::audio
