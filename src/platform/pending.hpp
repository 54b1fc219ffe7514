// A result that is not there yet: what a background task, a web request or an advert will give
// later. Its value is set once, on the frame thread (by a task-runner reply), and a routine can
// wait for it:
//
//   Pending<Bank> bank = Background(tasks, [path] { return LoadBank(path); });
//   ...
//   Bank loaded = co_await bank;      // resumes in the frame in which the reply ran
//
// Everything here is for the frame thread; nothing locks. Copies share the one result.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace zoki {

namespace detail {
/// What a waiting routine looks at: whether the value has come.
struct PendingFlag {
  virtual ~PendingFlag() = default;
  bool done = false;
};
}  // namespace detail

template <class T>
class Pending {
 public:
  Pending() : state_(std::make_shared<State>()) {}

  bool done() const { return state_->done; }
  /// The value; only once done.
  T& value() { return *state_->value; }
  /// Moves the value out; only once done.
  T Take() { return std::move(*state_->value); }

  /// Gives the value (the first time only; later values are dropped).
  void Fulfil(T value) const {
    if (state_->done) return;
    state_->value.emplace(std::move(value));
    state_->done = true;
  }
  /// A function that fulfils this result, for a reply to hold.
  std::function<void(T)> Fulfiller() const {
    return [state = state_](T value) { Pending(state).Fulfil(std::move(value)); };
  }

  /// For the routine scheduler: the flag it watches.
  std::shared_ptr<const detail::PendingFlag> flag() const { return state_; }

 private:
  struct State final : detail::PendingFlag {
    std::optional<T> value;
  };
  explicit Pending(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace zoki
