/*
 * Works out window sizes and positions by plain arithmetic, with no state and no system calls.
 * Both placement functions pass the logical client size through to_physical first and add the
 * frame afterwards, so the limits and the scale apply to the page area and not to the frame.
 */
#include "framework/window/geometry.hpp"

#include <algorithm>
#include <cmath>

namespace qv::framework {

PhysicalSize to_physical(LogicalSize inner, const SizeLimits& limits, double scale) {
  double width = inner.width;
  double height = inner.height;
  if (limits.max) {
    width = std::min(width, limits.max->width);
    height = std::min(height, limits.max->height);
  }
  // Applied after the maximum, so the minimum wins when the two conflict: a minimum of 500 with a
  // maximum of 400 gives 500.
  if (limits.min) {
    width = std::max(width, limits.min->width);
    height = std::max(height, limits.min->height);
  }
  return {static_cast<int>(std::lround(width * scale)), static_cast<int>(std::lround(height * scale))};
}

PhysicalPoint centred_position(const CentringInput& input) {
  PhysicalSize outer = to_physical(input.inner, input.limits, input.scale);
  if (input.frame) {
    outer.width += input.frame->left + input.frame->right;
    outer.height += input.frame->top;
  }
  const Rect area = input.work_area.value_or(input.monitor);
  // Integer division truncates toward zero, as the placement rule asks.
  return {area.x + (area.width - outer.width) / 2, area.y + (area.height - outer.height) / 2};
}

Rect popup_rect(const PopupRectInput& input) {
  const PhysicalSize client = to_physical(input.inner, input.limits, input.scale);
  Rect outer{0, 0, client.width, client.height};
  if (input.frame) {
    outer.width += input.frame->left + input.frame->right;
    outer.height += input.frame->top + input.frame->bottom;
  }
  const Rect& area = input.work_area;
  // Shrinking comes before the clamps below, because std::clamp needs its lower bound not above
  // its upper one. With an area 1920 wide from 0, an 800 wide popup over an opener at 1700, 400
  // wide, is centred at 1500, then pulled back to 1120.
  outer.width = std::min(outer.width, area.width);
  outer.height = std::min(outer.height, area.height);
  outer.x = input.opener.x + (input.opener.width - outer.width) / 2;
  outer.y = input.opener.y + (input.opener.height - outer.height) / 2;
  outer.x = std::clamp(outer.x, area.x, area.x + area.width - outer.width);
  outer.y = std::clamp(outer.y, area.y, area.y + area.height - outer.height);
  return outer;
}

}  // namespace qv::framework
