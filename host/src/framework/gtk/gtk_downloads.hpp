#pragma once
// Files pages download: saved in the user's download folder under a name that replaces nothing,
// written under a temporary name and renamed when complete, and the window told how each ended.

#include <webkit2/webkit2.h>

#include "framework/hooks.hpp"

namespace qv::framework::backend {

// Once per web context: every download of its views is saved as above.
void save_downloads_in_download_folder(WebKitWebContext* context);

// Downloads started by `view`'s pages end in `hook` (kept with the view).
void tell_downloads_to(WebKitWebView* view, DownloadEndedHook hook);

}  // namespace qv::framework::backend
