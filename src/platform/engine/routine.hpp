// Timed routines: C++20 coroutines that suspend for a number of seconds, until the end of the
// frame, or until the next frame, and resume where they stopped.
//
//   Routine GameManager::TitleCall() {
//     SettingPanel->SetActive(false);
//     co_await WaitForSeconds{1.0f};
//     ...
//   }
//   StartRoutine(TitleCall());   // runs to its first suspension at once
//
// A routine may also wait for a result that comes later (a background task's, a web answer):
//
//   std::string text = co_await Background(tasks, [path] { return ReadWhole(path); });
//
// It resumes in the frame whose task replies brought the result, at the step where elapsed waits
// resume; a result that is already there does not suspend at all.
//
// A routine belongs to the object that started it and ends with it. Waits read the scene clock,
// which is sampled once per frame; a wait always lasts at least until the next frame. Coroutine
// frames come from a small pool, so starting routines in steady play does not touch the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

#include "platform/engine/coro.hpp"
#include "platform/pending.hpp"

namespace zoki {

struct WaitForSeconds {
  float seconds = 0.0f;
};
struct WaitForEndOfFrame {};
struct NextFrame {};

/// The clock a routine's waits read: set by the scheduler while it runs routine code.
struct RoutineClock {
  double now = 0.0;
  std::uint64_t frame = 0;
};

namespace detail {
void* RoutineAlloc(std::size_t size);
void RoutineFree(void* p, std::size_t size) noexcept;
/// Fills the pool, once per thread, with `perClass` frames of each of the common sizes.
void ReserveRoutineFrames(std::size_t perClass);
const RoutineClock& CurrentRoutineClock();
}  // namespace detail

class Routine {
 public:
  enum class Wait { None, Seconds, EndOfFrame, NextFrame, Result };

  struct promise_type {
    Wait wait = Wait::None;
    double due = 0.0;
    std::uint64_t suspendedFrame = 0;
    std::shared_ptr<const detail::PendingFlag> result;  // what a Result wait waits for

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    // The game does not use exceptions across the frame loop; one escaping a routine is a bug.
    void unhandled_exception() noexcept { std::terminate(); }

    coro::suspend_always await_transform(WaitForSeconds w) noexcept {
      const RoutineClock& clock = detail::CurrentRoutineClock();
      wait = Wait::Seconds;
      due = clock.now + static_cast<double>(w.seconds);
      suspendedFrame = clock.frame;
      return {};
    }
    coro::suspend_always await_transform(WaitForEndOfFrame) noexcept {
      wait = Wait::EndOfFrame;
      suspendedFrame = detail::CurrentRoutineClock().frame;
      return {};
    }
    coro::suspend_always await_transform(NextFrame) noexcept {
      wait = Wait::NextFrame;
      suspendedFrame = detail::CurrentRoutineClock().frame;
      return {};
    }

    template <class T>
    auto await_transform(Pending<T> pending) noexcept {
      struct Awaiter {
        Pending<T> pending;
        promise_type* promise;
        bool await_ready() const noexcept { return pending.done(); }
        void await_suspend(coro::coroutine_handle<>) noexcept {
          promise->wait = Wait::Result;
          promise->result = pending.flag();
          promise->suspendedFrame = detail::CurrentRoutineClock().frame;
        }
        T await_resume() {
          promise->result.reset();
          return pending.Take();
        }
      };
      return Awaiter{std::move(pending), this};
    }

    static void* operator new(std::size_t size) { return detail::RoutineAlloc(size); }
    static void operator delete(void* p, std::size_t size) noexcept { detail::RoutineFree(p, size); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  /// Hands the coroutine over to a scheduler.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

}  // namespace zoki
