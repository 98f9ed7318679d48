#pragma once
// The web view's side of the page bridge's fallback transport. The bridge script posts its calls
// through a message handler that returns a promise of the reply; this engine has only a one-way
// message channel in each direction, so a small script pairs each reply (carrying the call's
// answer-callback identifier) with its call. The same channel delivers window events.
//
// Order of the document scripts: channel_script, the bridge, channel_cleanup_script. The cleanup
// takes the handler off the page again once the bridge has captured it.

#include <string>
#include <string_view>

namespace qv::framework::win32::webview {

// The name under which the bridge looks the handler up.
inline constexpr std::string_view kMessageHandlerName = "qorvelanIpc";

[[nodiscard]] std::string channel_script();
[[nodiscard]] std::string channel_cleanup_script();

}  // namespace qv::framework::win32::webview
