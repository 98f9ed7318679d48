#pragma once
// Bringing a window to the foreground, with the usual way round the system's refusal.

#include <windows.h>

namespace qv::framework::win32 {

// Only a visible, not minimised window that is not already in front is touched. When the system
// refuses the request, a press and release of the left Alt key counts as user input and the request
// is made once more.
void bring_to_foreground(HWND window);

}  // namespace qv::framework::win32
