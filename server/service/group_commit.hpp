// Group commit: writes that arrive while one transaction is being committed wait, and go in the
// next transaction together, so that under load many writes share one commit (one fsync, one
// round trip) while a lone write is committed at once, without waiting for company. Each caller
// returns only once the transaction holding its write has been committed. The same batching
// serves reads that may share a query (sessions on PostgreSQL).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <vector>

namespace zoki::server {

template <class Item>
class GroupCommit {
 public:
  explicit GroupCommit(std::size_t most) : most_(most) {}

  /// Commits `item` with whatever else is waiting: the first caller to find no transaction under
  /// way runs `commit` over the waiting items (its own among them), the others wait for theirs.
  /// Rethrows what the commit of the caller's own batch threw.
  template <class Commit>
  void Run(Item& item, Commit&& commit) {
    Slot me{&item, false, nullptr, {}};
    std::unique_lock lock(mutex_);
    waiting_.push_back(&me);
    while (!me.done) {
      if (busy_) {
        me.wake.wait(lock);
        continue;
      }
      busy_ = true;
      std::vector<Slot*> batch;
      if (waiting_.size() <= most_) {
        batch.swap(waiting_);
      } else {
        batch.assign(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(most_));
        waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(most_));
      }
      lock.unlock();
      std::vector<Item*> items;
      items.reserve(batch.size());
      for (Slot* s : batch) items.push_back(s->item);
      std::exception_ptr error;
      try {
        commit(items);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      // Each caller of the batch is woken alone, and one that still waits becomes the next
      // leader: no caller wakes for nothing. A woken caller returns only once the lock is
      // free, so its slot outlives these calls.
      for (Slot* s : batch) {
        s->done = true;
        s->error = error;
        if (s != &me) s->wake.notify_one();
      }
      busy_ = false;
      if (!waiting_.empty()) waiting_.front()->wake.notify_one();
    }
    if (me.error) std::rethrow_exception(me.error);
  }

 private:
  struct Slot {
    Item* item;
    bool done = false;
    std::exception_ptr error;
    std::condition_variable wake;
  };
  const std::size_t most_;
  std::mutex mutex_;
  std::vector<Slot*> waiting_;
  bool busy_ = false;
};

}  // namespace zoki::server
