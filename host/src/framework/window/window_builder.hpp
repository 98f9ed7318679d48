#pragma once
// Builds a window and its web view from the options the program filled in.

#include <string>

#include <tl/expected.hpp>

#include "framework/app.hpp"
#include "framework/window/window_handle.hpp"
#include "framework/window/window_options.hpp"

namespace qv::framework {

// Creates the native window and its web view on the loop thread and returns its handle. The
// plug-ins' page scripts go in before the options' own, as the framework's part of every page.
[[nodiscard]] tl::expected<WindowHandle, std::string> build_window(const AppHandle& app, WindowOptions options);

}  // namespace qv::framework
