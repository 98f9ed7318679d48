/*
 * Runs a function on a pthread with a chosen stack size and blocks until it returns. The callable
 * travels as a raw pointer to a heap object, which the new thread deletes after running it.
 */
#include <pthread.h>

#include <memory>

#include "base/os_error.hpp"
#include "base/thread_with_stack.hpp"

namespace qv::base {

namespace {

void* thread_entry(void* arg) {
  // Ownership moves to the thread; the caller waits for it, so nothing outlives the call.
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(arg));
  (*work)();
  return nullptr;
}

// Destroys the attributes on every return path, but only once pthread_attr_init has succeeded.
struct AttrGuard {
  pthread_attr_t attr{};
  bool initialised = false;
  ~AttrGuard() {
    if (initialised) pthread_attr_destroy(&attr);
  }
};

}  // namespace

tl::expected<void, std::string> run_joined_with_stack(std::size_t stack_bytes, std::function<void()> work) {
  AttrGuard guard;
  if (const int rc = pthread_attr_init(&guard.attr); rc != 0) return tl::unexpected(os_error_text(rc));
  guard.initialised = true;
  if (const int rc = pthread_attr_setstacksize(&guard.attr, stack_bytes); rc != 0) {
    return tl::unexpected(os_error_text(rc));
  }
  auto owned = std::make_unique<std::function<void()>>(std::move(work));
  pthread_t thread{};
  // Until creation succeeds `owned` still holds the callable, so the error return frees it.
  if (const int rc = pthread_create(&thread, &guard.attr, &thread_entry, owned.get()); rc != 0) {
    return tl::unexpected(os_error_text(rc));
  }
  owned.release();  // the thread owns it now
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace qv::base
