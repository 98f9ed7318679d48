#pragma once
// Shared between the GTK backend's files.

namespace qv::framework::gtk {

// Ends the loop; run_loop then ends the process with status 0.
void last_window_closed();

}  // namespace qv::framework::gtk
