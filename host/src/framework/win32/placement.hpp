#pragma once
// Where a new window goes and how small or large the user may make it, in physical pixels.

#include <windows.h>

#include <optional>

#include "framework/window/window_options.hpp"

namespace qv::framework::win32 {

struct OuterRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The outer rectangle of a new window whose client area has the options' inner size at the primary
// monitor's scale; centred on that monitor's work area when the options ask for it, else at the
// system's default position (CW_USEDEFAULT).
[[nodiscard]] OuterRect initial_outer_rect(const WindowOptions& options, DWORD style, DWORD ex_style);

// The outer rectangle of a page's new window with the options' inner size (and limits): on the monitor
// of `opener`, at that monitor's scale, centred on it and inside the monitor's work area; nullopt when
// the opener's place or monitor cannot be read.
[[nodiscard]] std::optional<OuterRect> popup_outer_rect(HWND opener, const WindowOptions& options, DWORD style,
                                                        DWORD ex_style);

// The track sizes for WM_GETMINMAXINFO: the limits at the window's current scale, frame included.
struct TrackLimits {
  std::optional<POINT> min;
  std::optional<POINT> max;
};
[[nodiscard]] TrackLimits track_limits(HWND window, const SizeLimits& limits);

}  // namespace qv::framework::win32
