/*
 * Turns logical client sizes into outer window rectangles and track sizes in physical pixels. Each
 * calculation first settles on one DPI, then takes both the scale and the frame extents from it,
 * so the two agree. A new window is measured against the primary monitor, a popup against its
 * opener's monitor, and an existing window against its own DPI and styles. Without frame extents,
 * the initial rectangle and the track sizes cover the client area alone.
 */
#include "framework/win32/placement.hpp"

#include "framework/window/geometry.hpp"
#include "framework/win32/dpi.hpp"

namespace qv::framework::win32 {

namespace {

// RECT's right and bottom lie just outside the rectangle, so plain differences give the size: 100,
// 50, 900, 650 becomes 800 by 600 at 100, 50.
Rect to_rect(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

struct PrimaryMonitor {
  HMONITOR handle = nullptr;
  Rect whole;
  std::optional<Rect> work_area;
};

PrimaryMonitor primary_monitor() {
  PrimaryMonitor primary;
  // The primary monitor is the one holding the origin of the virtual screen.
  primary.handle = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  // GetMonitorInfoW fails unless cbSize is set beforehand.
  info.cbSize = sizeof info;
  if (primary.handle != nullptr && ::GetMonitorInfoW(primary.handle, &info) != FALSE) {
    primary.whole = to_rect(info.rcMonitor);
    primary.work_area = to_rect(info.rcWork);
    return primary;
  }
  // Without monitor information the size comes from the system metrics, and work_area stays empty
  // if its query fails too.
  primary.whole = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  RECT work{};
  if (::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) != FALSE) primary.work_area = to_rect(work);
  return primary;
}

POINT outer_track_size(LogicalSize inner, double scale, const std::optional<FrameExtents>& frame) {
  // No limits are passed because the size is itself a limit. A client of 600 by 450 with a frame
  // of 12 left, 12 right, 45 top and 12 bottom gives 624 by 507.
  const PhysicalSize client = to_physical(inner, {}, scale);
  POINT size{client.width, client.height};
  if (frame) {
    size.x += frame->left + frame->right;
    size.y += frame->top + frame->bottom;
  }
  return size;
}

}  // namespace

OuterRect initial_outer_rect(const WindowOptions& options, DWORD style, DWORD ex_style) {
  const PrimaryMonitor monitor = primary_monitor();
  const UINT dpi = monitor.handle != nullptr ? dpi_of_monitor(monitor.handle) : kDefaultDpi;
  const double scale = scale_of(dpi);
  const std::optional<FrameExtents> frame = frame_extents(style, ex_style, dpi);

  const PhysicalSize client = to_physical(options.inner_size, options.limits, scale);
  OuterRect outer{CW_USEDEFAULT, CW_USEDEFAULT, client.width, client.height};
  if (frame) {
    // The window's own size carries its whole frame; only the placement counts just the top of it.
    outer.width += frame->left + frame->right;
    outer.height += frame->top + frame->bottom;
  }
  if (options.centred) {
    const PhysicalPoint corner = centred_position({
        .monitor = monitor.whole,
        .work_area = monitor.work_area,
        .scale = scale,
        .inner = options.inner_size,
        .limits = options.limits,
        .frame = frame,
    });
    outer.x = corner.x;
    outer.y = corner.y;
  }
  return outer;
}

std::optional<OuterRect> popup_outer_rect(HWND opener, const WindowOptions& options, DWORD style, DWORD ex_style) {
  RECT opener_rect{};
  // A window outside every screen still gets the nearest monitor.
  const HMONITOR monitor = opener != nullptr ? ::MonitorFromWindow(opener, MONITOR_DEFAULTTONEAREST) : nullptr;
  MONITORINFO info{};
  info.cbSize = sizeof info;
  // The null check comes first, so a missing opener ends here before its rectangle is asked for.
  if (monitor == nullptr || ::GetWindowRect(opener, &opener_rect) == FALSE || ::GetMonitorInfoW(monitor, &info) == FALSE) {
    return std::nullopt;
  }
  const UINT dpi = dpi_of_monitor(monitor);
  const Rect placed = popup_rect({.opener = to_rect(opener_rect),
                                  .work_area = to_rect(info.rcWork),
                                  .scale = scale_of(dpi),
                                  .inner = options.inner_size,
                                  .limits = options.limits,
                                  .frame = frame_extents(style, ex_style, dpi)});
  return OuterRect{placed.x, placed.y, placed.width, placed.height};
}

TrackLimits track_limits(HWND window, const SizeLimits& limits) {
  const UINT dpi = dpi_of_window(window);
  // Styles are read from the window at each call, so a changed frame is counted.
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE));
  const std::optional<FrameExtents> frame = frame_extents(style, ex_style, dpi);
  TrackLimits track;
  // A limit that is not set leaves its track size empty.
  if (limits.min) track.min = outer_track_size(*limits.min, scale_of(dpi), frame);
  if (limits.max) track.max = outer_track_size(*limits.max, scale_of(dpi), frame);
  return track;
}

}  // namespace qv::framework::win32
