#pragma once
// Window geometry arithmetic shared by the backends: size limits, scaling and centring.

#include <optional>

namespace qv::framework {

struct LogicalSize {
  double width = 0;
  double height = 0;
};

struct PhysicalSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const PhysicalPoint&, const PhysicalPoint&) = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Thickness of the window frame around the client area, in physical pixels.
struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;  // title bar and top border
  int bottom = 0;
};

struct SizeLimits {
  std::optional<LogicalSize> min;
  std::optional<LogicalSize> max;
};

// Clamps to the limits, then converts to physical pixels (each dimension rounded to nearest).
[[nodiscard]] PhysicalSize to_physical(LogicalSize inner, const SizeLimits& limits, double scale);

struct CentringInput {
  Rect monitor;                      // the primary monitor's whole area
  std::optional<Rect> work_area;     // the monitor less the taskbar, when known
  double scale = 1.0;                // monitor DPI / 96
  LogicalSize inner;
  SizeLimits limits;
  std::optional<FrameExtents> frame; // when known: full width added, only the top part to the height
};

// Top-left corner of the outer window, centred in the work area (or the whole monitor when the
// work area is unknown); halves are rounded toward zero.
[[nodiscard]] PhysicalPoint centred_position(const CentringInput& input);

struct PopupRectInput {
  Rect opener;          // the outer rectangle of the window whose page asked for the new one
  Rect work_area;       // that window's monitor less the taskbar
  double scale = 1.0;   // that monitor's DPI / 96
  LogicalSize inner;
  SizeLimits limits;
  std::optional<FrameExtents> frame;  // when known: added all round
};

// The outer rectangle of a page's new window: its client size at the opener's monitor's scale, centred
// on the opener, and wholly inside the work area (shrunk to it when larger), so no part of it, its
// title bar least of all, is off screen.
[[nodiscard]] Rect popup_rect(const PopupRectInput& input);

}  // namespace qv::framework
