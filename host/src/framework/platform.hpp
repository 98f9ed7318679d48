#pragma once
// What each platform backend provides. One implementation per platform, chosen by CMake
// (gtk/ on Linux, win32/ on Windows). All functions but post_to_loop, deliver_on_loop and
// on_loop_thread must be called on the loop thread.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "definition/application_context.hpp"
#include "framework/bridge/call.hpp"
#include "framework/scheme.hpp"
#include "framework/window/window_options.hpp"

namespace qv::framework::backend {

struct NativeWindow;  // defined by the backend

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

// What the framework gives every window it builds besides its options.
struct WindowServices {
  const definition::ApplicationContext* context = nullptr;
  PageCallSink page_call_sink;  // receives every page call of the window's web view
  std::string call_key;     // the run's call key, written into the page bridge of every document
  SchemeHandler content;    // answers the content scheme (the built-in front-end)
  // Times the page's recovery rules (how long a page has not answered); empty: the steady clock.
  std::function<std::chrono::steady_clock::time_point()> clock;
};

// The page-side script expression through which the page bridge reaches this backend's message
// channel (see compose_bridge_script); backend code, never configuration.
[[nodiscard]] std::string_view message_poster_script();

// Base address under which a registered scheme is reachable from pages, ending in "/"
// (e.g. "http://qorvelan.localhost/" on Windows).
[[nodiscard]] std::string scheme_base_address(std::string_view scheme);

[[nodiscard]] tl::expected<std::shared_ptr<NativeWindow>, std::string> create_window(const WindowOptions& options,
                                                                        const WindowServices& services);

[[nodiscard]] tl::expected<void, std::string> show_window(NativeWindow& window);
[[nodiscard]] tl::expected<void, std::string> focus_window(NativeWindow& window);

// What page commands may ask about a window.
struct WindowState {
  std::string title;
  bool visible = false;
  bool focused = false;
  bool resizable = true;
  double scale = 1.0;
  PhysicalSize inner_size;  // the client area in physical pixels
};

// On the loop thread. Error: the window has been closed.
[[nodiscard]] tl::expected<WindowState, std::string> window_state(NativeWindow& window);

}  // namespace qv::framework::backend
