/*
 * Runs a function on a new thread with a chosen stack reserve and waits for it to finish. The
 * callable is passed as a raw pointer to a heap object that the new thread takes over and deletes.
 */
#include <windows.h>

#include <process.h>

#include <memory>

#include "base/os_error.hpp"
#include "base/thread_with_stack.hpp"

namespace qv::base {

namespace {

unsigned __stdcall thread_entry(void* arg) {
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(arg));
  (*work)();
  return 0;
}

}  // namespace

tl::expected<void, std::string> run_joined_with_stack(std::size_t stack_bytes, std::function<void()> work) {
  auto owned = std::make_unique<std::function<void()>>(std::move(work));
  // STACK_SIZE_PARAM_IS_A_RESERVATION: the size is the reserve, not just the initial commit.
  const std::uintptr_t handle = ::_beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), &thread_entry,
                                                 owned.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0) return tl::unexpected(last_os_error_text());
  // The thread deletes the callable, so ownership must be dropped here or it would be freed twice.
  owned.release();
  auto* thread = reinterpret_cast<HANDLE>(handle);
  ::WaitForSingleObject(thread, INFINITE);
  ::CloseHandle(thread);
  return {};
}

}  // namespace qv::base
