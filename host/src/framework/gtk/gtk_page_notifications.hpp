#pragma once
// Notifications of a window's pages: which origins may show them (decided without a prompt; the engine
// itself refuses frames of another origin than the top document's), what a page and its frames read
// about it, and where the notifications go.

#include <webkit2/webkit2.h>

#include "framework/window/hooks.hpp"
#include "url/url.hpp"

namespace qv::framework::gtk {

// Before `view` loads anything. `may_notify` decides for each origin (unset: none may); `show` puts a
// notification on the desktop (unset: the engine's own way). `home` is the window's first address:
// its origin's answer is known to the page processes from their start.
void handle_page_notifications(WebKitWebView* view, const NotificationHook& may_notify,
                               const PageNotificationHook& show, const url::Url& home);

// A popup's pages are decided, and their notifications shown, as its opener's.
void page_notifications_go_with_opener(WebKitWebView* popup, WebKitWebView* opener);

}  // namespace qv::framework::gtk
