#pragma once
// Bringing a window forward when the learner asked for it somewhere else (a notification's click, a
// second launch). No input event of the program's own carries that request.

#include <gtk/gtk.h>

namespace qv::framework::gtk {

// Shows, raises and focuses `window`. On X11 the request carries the server's current time: GTK would
// send the time of the program's own last input event, which is older than the focus change the
// learner made since, so the X server (or the window manager) would ignore the request.
void present_now(GtkWindow* window);

}  // namespace qv::framework::gtk
