/*
 * Runs posted jobs on a fixed set of threads that share one queue under one mutex: post() appends
 * a job and wakes a worker, and each worker loops in work() until the pool is stopping and the
 * queue is empty.
 */
#include "framework/commands/workers.hpp"

#include <algorithm>
#include <utility>

namespace qv::framework {

WorkerPool::WorkerPool(std::size_t threads) {
  threads_.reserve(std::max<std::size_t>(threads, 1));
  try {
    for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) {
      threads_.emplace_back([this] { work(); });
    }
  } catch (...) {
    stop();  // the threads already started must not outlive a pool that never finished constructing
    throw;
  }
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::stop() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so a worker cannot miss the wake-up between checking its condition and
    // falling asleep.
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void WorkerPool::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to do
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs with the mutex released, so other workers can take jobs meanwhile.
    job();
  }
}

}  // namespace qv::framework
