#pragma once
// The settings every window's web view gets.

namespace qv::framework::win32::webview {

struct WebViewSettings {
  bool scripts = true;
  bool status_bar = false;           // no address bubble over links
  bool default_context_menus = true;
  bool dev_tools = false;            // neither keys nor the context menu open them
  bool zoom_control = false;         // no Ctrl+wheel or zoom keys
  // No error page of the runtime's own (in its language) between a failed load and the program's
  // offline page; a failed render process leaves the page blank until the program's rule acts.
  bool builtin_error_page = false;
  bool pinch_zoom = false;
  bool swipe_navigation = false;
  bool non_client_region_support = true;  // CSS drag regions move the window
  // Browser keyboard shortcuts and the user agent keep the runtime's defaults.
};

inline constexpr WebViewSettings kWindowWebViewSettings{};

}  // namespace qv::framework::win32::webview
