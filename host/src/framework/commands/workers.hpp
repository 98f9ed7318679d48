#pragma once
// A small fixed pool of threads that runs plug-in commands away from the loop thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qv::framework {

class WorkerPool {
 public:
  // Starts `threads` workers (at least one). Throws std::system_error when a thread cannot be started.
  explicit WorkerPool(std::size_t threads);
  // Lets queued work finish, then joins the workers.
  ~WorkerPool();

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues work; jobs start in the order queued, on whichever worker is free. Jobs must not throw.
  void post(std::function<void()> job);

 private:
  void work();
  void stop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qv::framework
