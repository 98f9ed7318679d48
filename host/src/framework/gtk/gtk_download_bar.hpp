#pragma once
// The bar along the bottom of a window that lists the downloads arriving: each with its name, how much
// has come and a button that stops it. Hidden while nothing arrives.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "framework/window/window_words.hpp"

namespace qv::framework::gtk {

// A new, hidden bar whose rows say `words`, owned by the container it is put in.
[[nodiscard]] GtkWidget* download_bar_new(const DownloadBarWords& words);

// Shows `download`, arriving as `name`, in `bar` until it ends; `cancel` runs when the learner presses
// its cancel button.
void add_to_download_bar(GtkWidget* bar, WebKitDownload* download, const std::string& name,
                         std::function<void()> cancel);

}  // namespace qv::framework::gtk
