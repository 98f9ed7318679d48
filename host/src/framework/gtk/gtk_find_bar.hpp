#pragma once
// Find in the page: a small bar over the page's top right corner with the text to find, how many
// matches there are and which one is shown, the next and previous match, and a close button. Escape
// closes it and gives the keyboard back to the page.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/window/window_words.hpp"

namespace qv::framework::gtk {

// A new, hidden bar for `view` that says `words`, owned by the container it is put in.
[[nodiscard]] GtkWidget* find_bar_new(WebKitWebView* view, const FindBarWords& words);

// Shows the bar with the keyboard in its text, which is selected so typing replaces it.
void open_find_bar(GtkWidget* bar);

// Shows the next (or previous) match of the bar's text; opens the bar where it has none.
void find_again(GtkWidget* bar, bool backwards);

}  // namespace qv::framework::gtk
