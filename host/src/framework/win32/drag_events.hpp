#pragma once
// Files dragged over a window, as the window events pages can subscribe to. Plain data: what each
// phase of a drag reports, and whether the drag is one the window takes at all.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv::framework::win32 {

enum class DragPhase { enter, over, drop, leave };

struct DragState {
  std::vector<std::string> paths;  // the dragged files, as the drag's source named them
  int x = 0;                       // the pointer in the window's client area, physical pixels
  int y = 0;
};

struct WindowEvent {
  std::string name;
  nlohmann::json payload;
};

inline constexpr std::string_view kDragEnterEvent = "qorvelan://drag-enter";
inline constexpr std::string_view kDragOverEvent = "qorvelan://drag-over";
inline constexpr std::string_view kDragDropEvent = "qorvelan://drag-drop";
inline constexpr std::string_view kDragLeaveEvent = "qorvelan://drag-leave";

// Only drags that carry files are taken; anything else is refused and reported never.
[[nodiscard]] inline bool takes_drag(const DragState& drag) { return !drag.paths.empty(); }

// enter and drop: {"paths": [...], "position": {"x", "y"}}; over: {"position": {...}}; leave: null.
[[nodiscard]] WindowEvent drag_event(DragPhase phase, const DragState& drag);

}  // namespace qv::framework::win32
