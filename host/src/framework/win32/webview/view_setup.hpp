#pragma once
// What every web view of a window gets, the window's own and each popup its pages open: the window's
// settings, its document scripts, its hooks on the view's navigations, new-window requests and
// notification permission requests, and
// its window covering the monitor for the page's fullscreen element.
// All on the loop thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "framework/window/hooks.hpp"
#include "framework/win32/webview/com_ptr.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"
#include "framework/window/window_options.hpp"
#include "url/url.hpp"

namespace qv::framework::win32::webview {

void apply_window_settings(const com::ComPtr<webview2::ICoreWebView2>& view);

// Adds the scripts in their order; `added` runs once the runtime has taken every one (or one failed),
// from the runtime's last completion.
void add_document_scripts(const com::ComPtr<webview2::ICoreWebView2>& view, const std::vector<InitScript>& scripts,
                          std::function<void(tl::expected<void, std::string>)> added);

struct ViewHooks {
  NavigationHook on_navigation;
  NewWindowHook on_new_window;
  NotificationHook on_notification_permission;  // unset: no origin may show notifications
  // Shows a new window the hook allowed, for the page of `opener`; called inside the event, so it may
  // take the request's deferral. Unset: the window is refused, as the runtime would otherwise open one of
  // its own that the program never judges.
  std::function<void(webview2::ICoreWebView2* opener, webview2::ICoreWebView2NewWindowRequestedEventArgs*,
                     const url::Url&)>
      host_new_window;
  // A top-level navigation of the view was stopped, inside the event. Optional.
  std::function<void()> navigation_stopped;
};

// The page's fullscreen element: `cover` runs, once the event is answered, with whether the page shows
// one then. A new document that shows none ends the covering too, whatever the runtime reported.
[[nodiscard]] tl::expected<void, std::string> attach_fullscreen_watch(const com::ComPtr<webview2::ICoreWebView2>& view,
                                                                      std::function<void(bool covering)> cover);

// Registers the hooks on `view` for as long as the view lives.
[[nodiscard]] tl::expected<void, std::string> attach_view_hooks(const com::ComPtr<webview2::ICoreWebView2>& view,
                                                                std::shared_ptr<const ViewHooks> hooks);

}  // namespace qv::framework::win32::webview
