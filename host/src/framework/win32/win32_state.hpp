#pragma once
// Shared between the Win32 backend's files: the loop's bookkeeping of open windows.

namespace qv::framework::backend {

// A top-level window of ours now exists.
void window_opened();

// One of our top-level windows is gone; the last one ends the loop, and run_loop then ends the
// process with status 0.
void window_closed();

}  // namespace qv::framework::backend
