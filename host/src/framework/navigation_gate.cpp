/*
 * Judges an outgoing request from its addresses alone, without state: stop_before_sending joins
 * the top-level document test with the home domain test.
 */
#include "framework/navigation_gate.hpp"

#include "framework/document_address.hpp"

namespace qv::framework {

bool host_within_domain(std::string_view host, std::string_view domain) {
  if (host.empty() || domain.empty()) return false;
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

bool loads_top_level_document(const OutgoingRequest& request) {
  if (without_fragment(request.page_url).empty()) return false;
  const std::string_view judged = request.redirected_from.empty() ? request.url : request.redirected_from;
  return same_document(judged, request.page_url);
}

bool stop_before_sending(const OutgoingRequest& request, std::string_view scheme, std::string_view host,
                         std::string_view home_domain) {
  // Without a home domain every host would count as outside, so an empty one switches the gate
  // off.
  if (home_domain.empty() || (scheme != "http" && scheme != "https")) return false;
  return loads_top_level_document(request) && !host_within_domain(host, home_domain);
}

}  // namespace qv::framework
