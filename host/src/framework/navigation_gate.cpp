#include "framework/navigation_gate.hpp"

namespace qv::framework {

namespace {

std::string_view without_fragment(std::string_view address) {
  return address.substr(0, address.find('#'));
}

}  // namespace

bool host_within_domain(std::string_view host, std::string_view domain) {
  if (host.empty() || domain.empty()) return false;
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

bool loads_top_level_document(const OutgoingRequest& request) {
  const std::string_view page = without_fragment(request.page_url);
  if (page.empty()) return false;
  const std::string_view judged = request.redirected_from.empty() ? request.url : request.redirected_from;
  return without_fragment(judged) == page;
}

bool stop_before_sending(const OutgoingRequest& request, std::string_view scheme, std::string_view host,
                         std::string_view home_domain) {
  if (home_domain.empty() || (scheme != "http" && scheme != "https")) return false;
  return loads_top_level_document(request) && !host_within_domain(host, home_domain);
}

}  // namespace qv::framework
