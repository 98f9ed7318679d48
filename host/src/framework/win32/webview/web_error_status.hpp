#pragma once
// What the web view's completion report of a top-level load means for the window: the runtime's error
// status mapped onto the portable kinds of a failed load, in one table. Pure.

#include <optional>
#include <string_view>

#include "framework/window/hooks.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"

namespace qv::framework::win32::webview {

// The kind the window's hook gets for `status`, and the text for its diagnostic line.
struct WebErrorMeaning {
  LoadFailureKind kind = LoadFailureKind::other;
  std::string_view text;
};
[[nodiscard]] WebErrorMeaning web_error_meaning(webview2::COREWEBVIEW2_WEB_ERROR_STATUS status);

// A completed top-level load: nullopt when there is nothing to recover from (it loaded, the server
// answered with a document of its own, which stays, or the load became a download, which the runtime
// reports as an aborted load while the page stays). `http_status` is 0 when no response arrived and
// nullopt when the runtime cannot say.
[[nodiscard]] std::optional<LoadFailureKind> failed_load_kind(bool success,
                                                              webview2::COREWEBVIEW2_WEB_ERROR_STATUS status,
                                                              std::optional<int> http_status, bool became_download);

// A failed top-level load that may have turned into a download the runtime has not reported yet: it
// ended as aborted before any response (`http_status` 0, or nullopt when the runtime cannot say).
[[nodiscard]] bool may_become_download(webview2::COREWEBVIEW2_WEB_ERROR_STATUS status,
                                       std::optional<int> http_status);

}  // namespace qv::framework::win32::webview
