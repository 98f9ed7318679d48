#pragma once
// The program's one window, `main`, showing the service home page.

#include <string_view>

#include "framework/app.hpp"
#include "framework/window/window_handle.hpp"

namespace qv::shell {

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kMainWindowTitle = "Yo'l harakati qoidalari bo'yicha testlar";

// Creates the window hidden, centred, with its web view on the service home URL. Does not return
// on failure: the start fails with status 101.
[[nodiscard]] framework::WindowHandle build_main_window(const framework::AppHandle& app);

}  // namespace qv::shell
