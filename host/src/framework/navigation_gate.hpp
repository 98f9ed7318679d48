#pragma once
// Which requests of the page's process are top-level loads to leave the window before they are sent.
// A hook that judges a navigation only once its response arrives has already let the request (cookies,
// form fields) reach the outside host; on engines that say which frame a load is for only at its
// response, this judges the request itself. Pure, so both the engine's side and the tests reach it.

#include <string_view>

namespace qv::framework {

// A request as the page's process is about to send it.
struct OutgoingRequest {
  std::string_view url;              // the request's address
  std::string_view page_url;         // what the top-level frame is loading (or shows, between loads)
  std::string_view redirected_from;  // the address whose response redirected here; empty for a first request
};

// True when `host` is `domain` or one of its sub-domains (a label boundary); an empty host or domain
// never matches.
[[nodiscard]] bool host_within_domain(std::string_view host, std::string_view domain);

// True when the request loads the top-level document: the engine names the top-level frame's load
// address before it sends the first request for it, and keeps the pre-redirect address while it asks
// about a redirect hop. Fragments are not sent and are ignored.
[[nodiscard]] bool loads_top_level_document(const OutgoingRequest& request);

// True when the request must be stopped before it is sent and handed to the navigation hook instead:
// a top-level http or https load whose host lies outside `home_domain`. Child frames and sub-resources
// are not judged. `scheme` and `host` are the request address's parts as the engine parsed them.
[[nodiscard]] bool stop_before_sending(const OutgoingRequest& request, std::string_view scheme, std::string_view host,
                                       std::string_view home_domain);

}  // namespace qv::framework
