#pragma once
// The host side of the page bridge that is the same on every backend: the message channel's name,
// the bridge script each document gets, what a received call is stamped with, and the answers for
// requests the bridge does not take.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/bridge/call.hpp"
#include "framework/bridge/script.hpp"
#include "framework/scheme.hpp"

namespace qv::framework {

// The name under which the page bridge finds the host's message channel.
inline constexpr std::string_view kMessageHandlerName = "qorvelanIpc";

// How a backend's documents use its message channel.
struct MessageChannelUse {
  bool first = false;    // before the POST, where the channel answers faster
  bool as_text = false;  // calls as JSON text, where the engine carries text faster than objects
};

// The bridge configuration of a window's documents: its label (window and web view alike), the run's
// call key, the addresses of the registered schemes on this backend and the message channel.
[[nodiscard]] BridgeConfig make_bridge_config(std::string_view label, std::string key, MessageChannelUse channel);

// The bridge script as this backend injects it into every top-level document: the configuration
// above with the backend's own way to its message channel.
[[nodiscard]] std::string bridge_document_script(std::string_view label, std::string key, MessageChannelUse channel);

// Where a decoded call came from: the calling page's address as the web view reports it, the view's
// labels and the number of the document it shows (call_repeats.hpp).
void stamp_caller(PageCall& call, std::string page_url, std::string_view window_label, std::string_view webview_label,
                  std::uint64_t document);

// The origin a bridge answer allows: the request's, or "null" for a request that names none.
[[nodiscard]] std::string answer_origin(std::string request_origin);

// A request on one of the program's schemes that nothing there answers.
[[nodiscard]] SchemeResponse not_found_response();
// A bridge request from a view without a page bridge (its window is going, or it never had one).
[[nodiscard]] SchemeResponse bridge_unavailable_response();

}  // namespace qv::framework
