#pragma once
// Everything a window is built with. Filled in by WindowBuilder; read by the backend at build time.

#include <optional>
#include <string>
#include <vector>

#include "framework/window/geometry.hpp"
#include "framework/window/hooks.hpp"
#include "url/url.hpp"

namespace qv::framework {

struct InitScript {
  std::string source;
  bool top_frame_only = true;
};

// The web engine's surroundings, decided by the program: where the profile lives, the language pages
// are asked for, and the engine's extra command-line arguments (Windows engine only).
struct WebViewEnvironment {
  std::string data_folder;        // created with its parents when the window is built
  std::string cache_folder;       // empty: the engine keeps caches inside the data folder
  std::string browser_arguments;
  std::string language;           // a locale name such as "uz-UZ"; empty: the engine's default
};

struct WindowOptions {
  std::string label;
  url::Url address;  // loaded as a remote address
  std::vector<InitScript> init_scripts;
  std::string title;
  LogicalSize inner_size{800, 600};
  SizeLimits limits;
  bool resizable = true;
  bool fullscreen = false;
  bool visible = true;
  bool centred = false;
  NavigationHook on_navigation;
  NewWindowHook on_new_window;
  NotificationHook on_notification_permission;  // unset: no origin may show notifications
  WebProcessGoneHook on_web_process_gone;  // unset: the engine's default (a blank view)
  LoadFailedHook on_load_failed;           // unset: the engine's own error page
  // Told when a download of the window's pages ends (the Linux engine; the Windows runtime shows its
  // own download bar). Files go to the user's download folder either way.
  DownloadEndedHook on_download_ended;
  // Told when a page shows a notification (the Linux engine; the Windows runtime shows its own).
  PageNotificationHook on_page_notification;
  // Requests that may load a top-level document outside this domain are stopped before they are sent
  // and given to on_navigation, where the engine allows it (every window the page opens included);
  // empty: every load is judged by on_navigation alone.
  std::string home_domain;
  WebViewEnvironment environment;
};

}  // namespace qv::framework
