#pragma once
// Per-monitor scaling: the process's DPI awareness and the DPI of monitors and windows. Every entry
// point newer than Windows 7 is looked up at run time, so the program still starts where it is missing.

#include <windows.h>

#include <optional>

#include "framework/window/geometry.hpp"

namespace qv::framework::win32 {

inline constexpr UINT kDefaultDpi = 96;

// Asks for per-monitor scaling (version 2 where the system has it). The manifest sets none, so this
// must run before the first window exists.
void become_per_monitor_dpi_aware();

[[nodiscard]] UINT dpi_of_monitor(HMONITOR monitor);
[[nodiscard]] UINT dpi_of_window(HWND window);

[[nodiscard]] inline double scale_of(UINT dpi) { return static_cast<double>(dpi) / kDefaultDpi; }

// The frame a window of this style gets around its client area at `dpi`; nullopt when the system
// cannot say.
[[nodiscard]] std::optional<FrameExtents> frame_extents(DWORD style, DWORD ex_style, UINT dpi);

}  // namespace qv::framework::win32
