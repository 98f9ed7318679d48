#pragma once
// Files pages download: saved in the user's download folder under a name that replaces nothing,
// written under a temporary name and renamed when complete, shown in the window's download bar while
// they arrive (where the window has one), and the window told how each ended.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "framework/window/hooks.hpp"
#include "framework/window/window_words.hpp"

namespace qv::framework::gtk {

// Once per web context: every download of its views is saved as above, named as `naming` says (made
// usable first: rules/download_names.hpp). Partial files that a program which ended early left in the
// download folder go first; the list of complete files that could not take their name lives in
// `data_folder`.
void save_downloads_in_download_folder(WebKitWebContext* context, const std::string& data_folder,
                                       const DownloadNaming& naming);

// Downloads started by `view`'s pages end in `hook` (kept with the view).
void tell_downloads_to(WebKitWebView* view, DownloadEndedHook hook);

// Downloads started by `view`'s pages are shown in `bar` (see gtk_download_bar.hpp) while they arrive.
void show_downloads_in(WebKitWebView* view, GtkWidget* bar);

// A popup's downloads go as its opener's do: told to the same hook, shown in the same bar. A popup
// whose only load became a download closes, as there is nothing for it to show.
void downloads_go_with_opener(WebKitWebView* popup, WebKitWebView* opener);

}  // namespace qv::framework::gtk
