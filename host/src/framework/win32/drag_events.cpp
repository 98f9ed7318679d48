/*
 * Maps a drag phase and the drag's state to an event name and a JSON payload.
 */
#include "framework/win32/drag_events.hpp"

namespace qv::framework::win32 {

WindowEvent drag_event(DragPhase phase, const DragState& drag) {
  const nlohmann::json position = {{"x", drag.x}, {"y", drag.y}};
  switch (phase) {
    case DragPhase::enter:
      return {std::string(kDragEnterEvent), {{"paths", drag.paths}, {"position", position}}};
    case DragPhase::over:
      return {std::string(kDragOverEvent), {{"position", position}}};
    case DragPhase::drop:
      return {std::string(kDragDropEvent), {{"paths", drag.paths}, {"position", position}}};
    case DragPhase::leave:
      // Leaves the switch for the final return, so a value outside the enumeration also yields an
      // event.
      break;
  }
  return {std::string(kDragLeaveEvent), nullptr};
}

}  // namespace qv::framework::win32
