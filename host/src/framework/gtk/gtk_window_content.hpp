#pragma once
// What a window shows around its web view, as a browser window would: a find bar over the page's top
// right corner, a bar of arriving downloads below the page, and the browser's keys.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/window/window_words.hpp"

namespace qv::framework::gtk {

// The widget to put in `window` in place of `view` alone, its bars saying `words`.
[[nodiscard]] GtkWidget* window_content(GtkWindow* window, WebKitWebView* view, const WindowWords& words);

// The same for a page's popup: its bars say what its opener's window says.
[[nodiscard]] GtkWidget* popup_window_content(GtkWindow* window, WebKitWebView* view, WebKitWebView* opener);

}  // namespace qv::framework::gtk
