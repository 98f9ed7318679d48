#pragma once
// What a window shows around its web view, as a browser window would: a find bar over the page's top
// right corner, a bar of arriving downloads below the page, and the browser's keys.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace qv::framework::gtk {

// The widget to put in `window` in place of `view` alone.
[[nodiscard]] GtkWidget* window_content(GtkWindow* window, WebKitWebView* view);

}  // namespace qv::framework::gtk
