#pragma once
// Which requests of a page's process are top-level document loads that must not be sent, and how such a
// load is carried to the window that judges it. A hook that judges a navigation only at its response has
// already let the request (cookies, form fields) reach the outside host; on engines that say which frame
// a navigation is for only at its response, the page's process judges the request itself. Pure, so both
// the engine's side and the tests reach it.

#include <optional>
#include <string>
#include <string_view>

namespace qv::framework {

// A request as the page's process is about to send it, with what the engine says about its purpose.
struct OutgoingRequest {
  std::string_view url;  // the request's address
  // The engine's Sec-Fetch-Dest header: "document" for a top-level load, "iframe", "image", "empty"…
  // for everything else. The engine leaves it out for addresses that are not potentially trustworthy
  // (plain http to a host that is not the machine's own).
  std::optional<std::string_view> fetch_destination;
  // The engine's Upgrade-Insecure-Requests header: sent with every document request, top-level or frame,
  // and with nothing else.
  bool document_request = false;
};

// True when the request may load a top-level document. The engine names the destination of every
// request to a trustworthy address; for the others it says only that a document is requested, so a
// frame's document there counts too (it is an outside page requested over plain http, which a secure
// service page could not frame anyway).
[[nodiscard]] bool may_load_top_level_document(const OutgoingRequest& request);

// True when the request must be stopped before it is sent and its window asked instead: it may load a
// top-level document and its address is not proved to be inside `home_domain` (an http or https
// address whose host is within the domain). An address that cannot be read is stopped too. Other
// schemes never reach a host from here and are judged by the window at once. Without a home domain
// nothing is stopped.
[[nodiscard]] bool stop_before_sending(const OutgoingRequest& request, std::string_view home_domain);

// A stopped load is sent to this scheme of the program's own, which fails every request as cancelled, so
// the engine keeps the page that was shown. The stopped address travels in the query; the engine then
// reports the failure only for a top-level load, which is what the window hands on.
inline constexpr std::string_view kStoppedLoadScheme = "qorvelan-stopped";

// "qorvelan-stopped://localhost/?" + the address, percent-encoded.
[[nodiscard]] std::string stopped_load_address(std::string_view address);

// The address a stopped load carried; nothing for any other address.
[[nodiscard]] std::optional<std::string> address_of_stopped_load(std::string_view stopped);

}  // namespace qv::framework
