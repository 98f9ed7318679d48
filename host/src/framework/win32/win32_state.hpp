#pragma once
// Shared between the Win32 backend's files: the loop's bookkeeping of open windows.

namespace qv::framework::backend {

// Counts a new top-level window: the loop runs until the last one is gone.
void window_opened();

// One of our top-level windows is gone; the last one ends the loop, and run_loop then ends the
// process with status 0.
void window_closed();

}  // namespace qv::framework::backend
