/*
 * Shows the window before asking for a time, since the GdkWindow whose X server is queried exists
 * only once the widget is realized.
 */
#include "framework/gtk/gtk_present.hpp"

#include <gdk/gdkx.h>

namespace qv::framework::gtk {

void present_now(GtkWindow* window) {
  guint32 time = GDK_CURRENT_TIME;
  gtk_widget_show(GTK_WIDGET(window));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window)) time = gdk_x11_get_server_time(gdk_window);
  gtk_window_present_with_time(window, time);
}

}  // namespace qv::framework::gtk
