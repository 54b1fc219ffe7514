// Background work behind one small interface.
//
// Loading a sound bank, HTTP requests and advert events must not block the frame thread. Work is
// posted with a reply; the work runs elsewhere, and the reply runs on the frame thread when the
// frame loop calls RunReplies() (the first step of every frame). The browser build has no threads:
// there the inline runner does the same work on the frame loop. Headless runs use the inline
// runner too, so that a scripted run is exactly repeatable.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zoki {

class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  /// Runs `work` away from the frame thread (or inline), then `reply` on the frame thread at the
  /// next RunReplies() after the work has finished. Either may be empty.
  virtual void Post(std::function<void()> work, std::function<void()> reply = {}) = 0;
  /// Frame thread only: runs the replies of finished work, in the order the work finished.
  void RunReplies() {
    std::vector<std::function<void()>> ready;
    {
      std::lock_guard lock(mutex_);
      ready.swap(replies_);
    }
    for (auto& reply : ready) {
      if (reply) reply();
    }
  }
  /// True while posted work or its reply is still outstanding.
  bool Busy() const {
    std::lock_guard lock(mutex_);
    return outstanding_ != 0;
  }

 protected:
  void Begin() {
    std::lock_guard lock(mutex_);
    ++outstanding_;
  }
  void Finish(std::function<void()> reply) {
    std::lock_guard lock(mutex_);
    replies_.push_back([this, r = std::move(reply)] {
      if (r) r();
      std::lock_guard inner(mutex_);
      --outstanding_;
    });
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> replies_;
  int outstanding_ = 0;
};

/// Does the work at once, on the caller's thread; the reply still waits for RunReplies().
class InlineTaskRunner final : public TaskRunner {
 public:
  void Post(std::function<void()> work, std::function<void()> reply = {}) override {
    Begin();
    if (work) work();
    Finish(std::move(reply));
  }
};

/// One worker thread that runs posted work in order.
class ThreadTaskRunner final : public TaskRunner {
 public:
  ThreadTaskRunner() : worker_([this] { Loop(); }) {}
  ~ThreadTaskRunner() override {
    {
      std::lock_guard lock(queueMutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
  }
  ThreadTaskRunner(const ThreadTaskRunner&) = delete;
  ThreadTaskRunner& operator=(const ThreadTaskRunner&) = delete;

  void Post(std::function<void()> work, std::function<void()> reply = {}) override {
    Begin();
    {
      std::lock_guard lock(queueMutex_);
      queue_.emplace_back(std::move(work), std::move(reply));
    }
    wake_.notify_one();
  }

 private:
  void Loop() {
    for (;;) {
      std::pair<std::function<void()>, std::function<void()>> job;
      {
        std::unique_lock lock(queueMutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      if (job.first) job.first();
      Finish(std::move(job.second));
    }
  }

  std::mutex queueMutex_;
  std::condition_variable wake_;
  std::deque<std::pair<std::function<void()>, std::function<void()>>> queue_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace zoki
