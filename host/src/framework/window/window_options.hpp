#pragma once
// Everything a window is built with: the program fills it in (designated initialisers name what it
// sets; the rest keep the defaults here) and hands it to build_window (window_builder.hpp). The
// backend reads it while building the window; a page's popup is built from its opener's.

#include <optional>
#include <string>
#include <vector>

#include "framework/window/geometry.hpp"
#include "framework/window/hooks.hpp"
#include "framework/window/window_words.hpp"
#include "url/url.hpp"

namespace qv::framework {

struct InitScript {
  std::string source;
  bool top_frame_only = true;  // false: every frame's documents as well
};

// The web engine's surroundings, decided by the program: where the profile lives, the language pages
// are asked for, the engine's extra command-line arguments (Windows engine only) and how downloaded
// files are named. On Linux one profile serves the process: the first window's environment decides it.
struct WebViewEnvironment {
  std::string data_folder;        // required; created with its parents when the window is built
  std::string cache_folder;       // empty: the engine keeps caches inside the data folder
  std::string browser_arguments;  // empty: none
  std::string language;           // a locale name such as "uz-UZ"; empty: the engine's default
  DownloadNaming download_naming;
};

struct WindowOptions {
  // ---- what it shows
  std::string label;  // required: names the window among the program's windows and to page calls
  url::Url address;   // required: the first page, loaded as a remote address
  // Run at the start of every document, in this order, after the page bridge and the plug-ins' scripts.
  std::vector<InitScript> init_scripts;

  // ---- its frame
  std::string title;
  LogicalSize inner_size{800, 600};  // the page area, held to `limits`
  SizeLimits limits;                 // none: any size
  bool resizable = true;
  bool fullscreen = false;  // true: it covers its monitor from the start
  bool visible = true;      // false: built hidden, shown by WindowHandle::show
  bool centred = false;     // true: centred on the primary monitor; false: where the system puts it

  // ---- what it asks the program (hooks.hpp), on the loop thread
  NavigationHook on_navigation;                 // unset: every readable address proceeds
  NewWindowHook on_new_window;                  // unset: no window is opened
  NotificationHook on_notification_permission;  // unset: no origin may show notifications
  WebProcessGoneHook on_web_process_gone;       // unset: the engine's default (a blank view)
  LoadFailedHook on_load_failed;                // unset: the engine's own error page
  // Told when a download of the window's pages ends (the Linux engine; the Windows runtime shows its
  // own download bar). Files go to the user's download folder either way.
  DownloadEndedHook on_download_ended;
  // Told when a page shows a notification (the Linux engine; the Windows runtime shows its own).
  PageNotificationHook on_page_notification;
  // Requests that may load a top-level document outside this domain are stopped before they are sent
  // and given to on_navigation, where the engine allows it (every window the page opens included);
  // empty: every load is judged by on_navigation alone.
  std::string home_domain;

  // ---- its engine and its own words
  WebViewEnvironment environment;
  WindowWords words;  // its popups show the same
};

}  // namespace qv::framework
