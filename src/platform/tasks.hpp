// Background work, and the one way its results come back to the frame thread.
//
// Loading a sound bank, decoding pictures, opening a font, later web requests: work that must not
// hold up a frame is posted with a reply. The work runs elsewhere; the reply runs on the frame
// thread when the frame loop calls RunReplies() (the first step of every frame). A routine can
// wait for a task's result instead of holding a reply of its own:
//
//   auto text = co_await Background(tasks, [path] { return ReadWhole(path); });
//
// Two runners: InlineTaskRunner does the work at once on the caller's thread and needs no threads
// (headless runs, where it keeps a scripted run exactly repeatable, and the browser build);
// ThreadTaskRunner runs it on a few worker threads (the desktop window).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/pending.hpp"

namespace zoki {

class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  /// Runs `work` away from the frame thread (or inline), then `reply` on the frame thread at the
  /// next RunReplies() after the work has finished. Either may be empty.
  virtual void Post(std::function<void()> work, std::function<void()> reply = {}) = 0;
  /// Hands `reply` to the frame thread from any thread (an SDK's own thread raising an event):
  /// it runs at the next RunReplies(), in turn with the replies of finished work.
  virtual void Reply(std::function<void()> reply) = 0;
  /// Frame thread only: runs the replies of finished work, in the order the work finished. A
  /// reply posted meanwhile waits for the next call.
  virtual void RunReplies() = 0;
  /// True while posted work or its reply is still outstanding.
  virtual bool Busy() const = 0;
};

/// The result of `work` (run as a task) once its reply has come, for a routine to co_await.
template <class Work>
Pending<std::invoke_result_t<Work&>> Background(TaskRunner& tasks, Work work) {
  using Result = std::invoke_result_t<Work&>;
  Pending<Result> pending;
  auto slot = std::make_shared<std::optional<Result>>();
  tasks.Post([slot, work = std::move(work)]() mutable { slot->emplace(work()); },
             [slot, pending] { pending.Fulfil(std::move(**slot)); });
  return pending;
}

/// Replies waiting for the frame thread. Any thread may add one; the frame thread runs them.
class ReplyQueue {
 public:
  void Push(std::function<void()> reply) {
    std::lock_guard lock(mutex_);
    replies_.push_back(std::move(reply));
  }
  /// Runs the replies there now, in the order they came (those added meanwhile wait); returns
  /// how many ran.
  std::size_t RunAll() {
    std::vector<std::function<void()>> ready;
    {
      std::lock_guard lock(mutex_);
      ready.swap(replies_);
    }
    for (auto& reply : ready) {
      if (reply) reply();
    }
    return ready.size();
  }
  bool Empty() const {
    std::lock_guard lock(mutex_);
    return replies_.empty();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> replies_;
};

/// Does the work at once, on the caller's thread; the reply still waits for RunReplies(). It
/// starts no thread.
class InlineTaskRunner final : public TaskRunner {
 public:
  void Post(std::function<void()> work, std::function<void()> reply = {}) override {
    if (work) work();
    replies_.Push(std::move(reply));
  }
  void Reply(std::function<void()> reply) override { replies_.Push(std::move(reply)); }
  void RunReplies() override { replies_.RunAll(); }
  bool Busy() const override { return !replies_.Empty(); }

 private:
  ReplyQueue replies_;
};

/// Worker threads that take posted work in the order it came; replies are handed back to the
/// frame thread in the order the work finished.
class ThreadTaskRunner final : public TaskRunner {
 public:
  explicit ThreadTaskRunner(std::size_t workers = 1) {
    if (workers == 0) workers = 1;
    for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { Loop(); });
  }
  ~ThreadTaskRunner() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& w : workers_) w.join();
  }
  ThreadTaskRunner(const ThreadTaskRunner&) = delete;
  ThreadTaskRunner& operator=(const ThreadTaskRunner&) = delete;

  void Post(std::function<void()> work, std::function<void()> reply = {}) override {
    {
      std::lock_guard lock(mutex_);
      ++outstanding_;
      queue_.emplace_back(std::move(work), std::move(reply));
    }
    wake_.notify_one();
  }
  void Reply(std::function<void()> reply) override {
    {
      std::lock_guard lock(mutex_);
      ++outstanding_;
    }
    replies_.Push(std::move(reply));
  }
  void RunReplies() override {
    const std::size_t ran = replies_.RunAll();
    std::lock_guard lock(mutex_);
    outstanding_ -= ran;
  }
  bool Busy() const override {
    std::lock_guard lock(mutex_);
    return outstanding_ != 0;
  }

 private:
  void Loop() {
    for (;;) {
      std::pair<std::function<void()>, std::function<void()>> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      if (job.first) job.first();
      replies_.Push(std::move(job.second));
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<std::function<void()>, std::function<void()>>> queue_;
  ReplyQueue replies_;
  std::size_t outstanding_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace zoki
