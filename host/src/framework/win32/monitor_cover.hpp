#pragma once
// A window covering its monitor without a frame (a page's fullscreen element, a window made fullscreen),
// and the window as it was before, to go back to.

#include <windows.h>

#include <optional>

namespace qv::framework::win32 {

struct UncoveredWindow {
  LONG_PTR style = 0;
  WINDOWPLACEMENT placement{};  // size, position and state (maximised, normal) as they were
};

// Covers the monitor the window is mostly on; what to give back to uncover_monitor. nullopt when the
// system cannot say where the window is (it is left as it is).
[[nodiscard]] std::optional<UncoveredWindow> cover_monitor(HWND window);

// The frame, size, position and state the window had before it covered the monitor.
void uncover_monitor(HWND window, const UncoveredWindow& before);

}  // namespace qv::framework::win32
