#pragma once
// What each platform backend provides for windows: making one with its web view, showing and
// focusing it, and what page commands may read of it. The loop these run on, and what a backend gives
// without a window, are in platform.hpp. One implementation per platform, chosen by CMake. All
// functions must be called on the loop thread.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <tl/expected.hpp>

#include "definition/application_context.hpp"
#include "framework/bridge/call.hpp"
#include "framework/scheme.hpp"
#include "framework/window/geometry.hpp"
#include "framework/window/window_options.hpp"

namespace qv::framework::backend {

struct NativeWindow;  // defined by the backend

// What the framework gives every window it builds besides its options.
struct WindowServices {
  const definition::ApplicationContext* context = nullptr;
  PageCallSink page_call_sink;  // receives every page call of the window's web view
  std::string call_key;     // the run's call key, written into the page bridge of every document
  SchemeHandler content;    // answers the content scheme (the built-in front-end)
  // Times the page's recovery rules (how long a page has not answered); empty: the steady clock.
  std::function<std::chrono::steady_clock::time_point()> clock;
};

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

// Error: the window has been closed.
[[nodiscard]] tl::expected<WindowState, std::string> window_state(NativeWindow& window);

}  // namespace qv::framework::backend
