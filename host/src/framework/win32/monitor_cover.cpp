#include "framework/win32/monitor_cover.hpp"

namespace qv::framework::win32 {

std::optional<UncoveredWindow> cover_monitor(HWND window) {
  UncoveredWindow before;
  before.style = ::GetWindowLongPtrW(window, GWL_STYLE);
  before.placement.length = sizeof before.placement;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (::GetWindowPlacement(window, &before.placement) == FALSE ||
      ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor) == FALSE) {
    return std::nullopt;
  }
  // A maximised window keeps to its maximised size whatever it is given: it covers the monitor from its
  // normal state, and its placement brings the maximised one back later.
  if (::IsZoomed(window) != FALSE) {
    ::ShowWindow(window, SW_RESTORE);
    before.style = ::GetWindowLongPtrW(window, GWL_STYLE);
  }
  // Without the frame's parts the window has no caption, border or sizing edge to draw.
  ::SetWindowLongPtrW(window, GWL_STYLE, before.style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
  const RECT& area = monitor.rcMonitor;
  ::SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  return before;
}

void uncover_monitor(HWND window, const UncoveredWindow& before) {
  ::SetWindowLongPtrW(window, GWL_STYLE, before.style);
  // The placement brings back a maximised window as maximised, with its normal size kept for later.
  ::SetWindowPlacement(window, &before.placement);
  ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

}  // namespace qv::framework::win32
