#pragma once
// The host side of the page bridge in the system web view: the content and bridge hosts answered
// through the web-resource-requested event, page calls posted as web messages (the message
// transport), and window events sent to local content. All on the loop thread.

#include <memory>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "framework/platform.hpp"
#include "framework/window/native_window.hpp"
#include "framework/win32/webview/com_ptr.hpp"
#include "framework/win32/webview/stand_in_page.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"
#include "framework/window/window_options.hpp"

namespace qv::framework::win32::webview {

// The document script of the bridge, ahead of the window's own scripts.
[[nodiscard]] InitScript page_bridge_script(const WindowOptions& options, const backend::WindowServices& services);

// Whose requests for the two hosts the view is handed. The runtime raises a service or shared worker's
// request on every view whose filter names such sources: only the window's own view may name them, or
// one request would be answered once per view (a popup's included).
enum class RequestSources {
  every,      // the view's documents, frames of other origins, and the profile's workers
  documents,  // the view's documents only
};

// Registers the two hosts' request filters and the handlers of both transports on `view`. The
// handlers keep what they need; answers that arrive after the view has closed go nowhere. Requests
// go to `stand_in` first, which may be serving its page for the failed address.
[[nodiscard]] tl::expected<void, std::string> attach_page_bridge(
    const com::ComPtr<webview2::ICoreWebView2Environment>& environment, const com::ComPtr<webview2::ICoreWebView2>& view,
    const WindowOptions& options, const backend::WindowServices& services, std::weak_ptr<StandInPage> stand_in,
    RequestSources sources);

// Hands a window event to the page's event system (as data) when the view shows local content; a
// remote page gets nothing.
void post_window_event(webview2::ICoreWebView2* view, std::string_view event, const nlohmann::json& payload);

}  // namespace qv::framework::win32::webview
