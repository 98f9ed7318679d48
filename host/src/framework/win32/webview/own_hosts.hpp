#pragma once
// Requests the web view hands to the program for its two own hosts: which host a request is for,
// and the answers that do not come from a handler (the bridge's cross-origin preflight, failures).
// Plain data in and out, so the rules are testable without a runtime.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/bridge/call.hpp"
#include "framework/scheme.hpp"
#include "url/url.hpp"

namespace qv::framework::win32::webview {

enum class OwnHost { content, bridge };

// True when `address` names one of the program's two hosts, whatever its scheme, port or user-info (a
// trailing dot names the same host). Every such request is the program's to answer, served or refused:
// sent on, it would reach whatever listens on the machine's loopback.
[[nodiscard]] bool on_own_host(const url::Url& address);

// Which of the program's hosts serves `address`: its exact origin, without user-info; nullopt for any
// other address, including other forms of an own host.
[[nodiscard]] std::optional<OwnHost> own_host_of(const url::Url& address);

// True when a page at `page_address` is local content: the classification page calls get (its origin
// is exactly where one of the registered schemes is served). Anything else, the service included, is remote.
[[nodiscard]] bool is_local_content(std::string_view page_address);

// Files dragged from outside onto the web view reach the page itself (its own drag-and-drop, as in
// the service's ordering and matching questions) unless it is local content, which gets them through
// the window's drop target instead, as paths in window events.
[[nodiscard]] inline bool page_takes_external_drops(std::string_view page_address) {
  return !is_local_content(page_address);
}

// The request filters that hand the program the requests for its two hosts, in every form an address
// can name them: any scheme, a port, user-info, a trailing dot, no path. The runtime matches each, as a
// glob (`*` any run, `?` one character, a backslash escapes), against a request's whole address. The
// requests of other hosts are never raised, so they never wait for the program's thread; the rare
// foreign address that merely contains such a form is raised, and left alone once its parsed address
// shows it is not ours.
[[nodiscard]] std::vector<std::string> own_host_request_filters();

// What the bridge host needs from a request besides its body.
struct BridgeRequestHead {
  std::string method;
  std::string origin;                 // the Origin header; "null" when absent
  std::string requested_headers;      // Access-Control-Request-Headers of a preflight
};

// The answer to a cross-origin preflight (OPTIONS) of a bridge call: the asking origin may POST with
// the headers it asked for.
[[nodiscard]] SchemeResponse bridge_preflight_response(const BridgeRequestHead& head);

// The web view's response takes its headers as one block of "Name: value" lines.
[[nodiscard]] std::string response_header_block(const SchemeResponse& response);

// The reason phrase of a status this program answers with ("" for others).
[[nodiscard]] std::string_view reason_phrase(int status);

}  // namespace qv::framework::win32::webview
