#pragma once
// The WebKitGTK side shared by every window: one web context with the persistent profile and the
// two schemes, and the per-view pieces of the page bridge.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>

#include <tl/expected.hpp>

#include "framework/bridge/call.hpp"
#include "framework/scheme.hpp"
#include "framework/window/window_options.hpp"

namespace qv::framework::gtk {

// What a web view's page calls and scheme requests are answered with. Owned by the window; the
// view holds a non-owning pointer for the lifetime of the window.
struct ViewBridge {
  std::string window_label;
  std::string webview_label;
  url::Url window_address;
  PageCallSink page_call_sink;
  SchemeHandler content;
  std::uint64_t document = 0;  // the number of the document the view shows (call_repeats.hpp)
};

// Test builds copy page console lines to standard output so tests can read them.
inline constexpr bool kWriteConsoleToStdout = QV_TEST_BUILD != 0;

// The shared context, created on first use: the environment's profile folders (created with their
// parents), persistent cookies, preferred language, web process sandbox, the two schemes.
// `home_domain`: where top-level loads may go without being stopped before they are sent (empty: none are).
[[nodiscard]] tl::expected<WebKitWebContext*, std::string> shared_web_context(const WebViewEnvironment& environment,
                                                                             const std::string& home_domain);

// Attaches `bridge` to `view` and connects the message channel of `content`.
void attach_view_bridge(WebKitWebView* view, WebKitUserContentManager* content, ViewBridge* bridge);

// Called when the window goes: requests still in flight then find no bridge.
void detach_view_bridge(WebKitWebView* view);

// Applies the web view settings every window gets.
void apply_view_settings(WebKitWebView* view);

}  // namespace qv::framework::gtk
