#pragma once
// What each platform backend provides without a window: the loop and work posted to it, where its
// registered schemes are served, and how the page bridge reaches its message channel. One
// implementation per platform, chosen by CMake (gtk/ on Linux, win32/ on Windows); the windows
// themselves are in window/native_window.hpp. All functions but on_loop_thread, post_to_loop and
// deliver_on_loop must be called on the loop thread.

#include <functional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace qv::framework::backend {

// Prepares the windowing system on the calling thread, which becomes the loop thread. `identifier` is
// the application's identifier, under which the desktop groups the program's windows.
[[nodiscard]] tl::expected<void, std::string> initialise(std::string_view identifier);

[[nodiscard]] bool on_loop_thread();

// Queues work to the loop thread; queued work runs in order. False when the loop no longer runs.
[[nodiscard]] bool post_to_loop(std::function<void()> work);

// What deliver_on_loop did with the work it was given.
enum class Delivery {
  ran,      // at once: the caller is on the loop thread
  queued,   // to the loop thread, behind the work queued before it
  refused,  // not at all: the loop no longer runs
};

// Runs work at once on the loop thread; from any other thread, queues it there.
[[nodiscard]] Delivery deliver_on_loop(std::function<void()> work);

// Runs the loop; calls on_ready once when it is running. Ends the process with status 0 when the
// last window has closed.
[[noreturn]] void run_loop(std::function<void()> on_ready);

// The page-side script expression through which the page bridge reaches this backend's message
// channel (see compose_bridge_script); backend code, never configuration.
[[nodiscard]] std::string_view message_poster_script();

// Base address under which a registered scheme is reachable from pages, ending in "/"
// (e.g. "http://qorvelan.localhost/" on Windows).
[[nodiscard]] std::string scheme_base_address(std::string_view scheme);

}  // namespace qv::framework::backend

namespace qv::framework {

// Runs `work` on the loop thread once the engine's event being handled has been answered; such work
// runs in the order given. For what a hook decides but must not do inside the engine's handler, which
// may not wait or run a loop of its own: a hand-off to the system, a window of the program's.
// Loop thread only.
void after_event(std::function<void()> work);

}  // namespace qv::framework
