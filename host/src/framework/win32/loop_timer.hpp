#pragma once
// A repeating timer on the loop thread: its work runs from the thread's message loop, between other
// messages, never from another thread. Destroying it stops it, also from inside its own work.

#include <chrono>
#include <functional>
#include <memory>

namespace qv::framework::win32 {

class LoopTimer {
 public:
  // Null when the system has no timer left to give. Loop thread only.
  [[nodiscard]] static std::unique_ptr<LoopTimer> start(std::chrono::milliseconds every, std::function<void()> work);
  ~LoopTimer();
  LoopTimer(const LoopTimer&) = delete;
  LoopTimer& operator=(const LoopTimer&) = delete;

 private:
  explicit LoopTimer(unsigned long long id) : id_(id) {}
  unsigned long long id_;
};

}  // namespace qv::framework::win32
