/*
 * Decides by scheme and host alone: the port plays no part, and an empty host or service domain is
 * refused.
 */
#include "shell/notification_policy.hpp"

#include "shell/link_policy.hpp"

namespace qv::shell {

bool may_notify(const url::Url& origin, std::string_view service_domain) {
  const std::string_view scheme = origin.scheme();
  return (scheme == "http" || scheme == "https") && is_service_host(origin.hostname(), service_domain);
}

}  // namespace qv::shell
