#include "framework/win32/loop_timer.hpp"

#include <windows.h>

#include <map>
#include <utility>

namespace qv::framework::win32 {

namespace {

// Thread timers carry no pointer of ours, only their number: the work is looked up by it.
std::map<UINT_PTR, std::function<void()>>& timer_work() {
  static std::map<UINT_PTR, std::function<void()>> work;
  return work;
}

void CALLBACK on_timer(HWND, UINT, UINT_PTR id, DWORD) {
  const auto found = timer_work().find(id);
  if (found == timer_work().end()) return;
  // A copy: the work may stop its own timer, which drops the stored one.
  const std::function<void()> work = found->second;
  try {
    work();
  } catch (...) {
    // Nothing may unwind into the system's dispatch.
  }
}

}  // namespace

std::unique_ptr<LoopTimer> LoopTimer::start(std::chrono::milliseconds every, std::function<void()> work) {
  const auto period = every.count() <= 0 ? 1u : static_cast<UINT>(every.count());
  const UINT_PTR id = ::SetTimer(nullptr, 0, period, &on_timer);
  if (id == 0) return nullptr;
  timer_work()[id] = std::move(work);
  return std::unique_ptr<LoopTimer>(new LoopTimer(id));
}

LoopTimer::~LoopTimer() {
  const auto id = static_cast<UINT_PTR>(id_);
  ::KillTimer(nullptr, id);
  timer_work().erase(id);
}

}  // namespace qv::framework::win32
