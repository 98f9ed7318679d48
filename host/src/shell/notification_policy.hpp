#pragma once
// Which pages may show desktop notifications: the service's own pages (the learner installed the
// service's program to hear from it), and no one else.

#include <string_view>

#include "url/url.hpp"

namespace qv::shell {

// True for an http or https origin on the service domain or one of its sub-domains; false otherwise.
[[nodiscard]] bool may_notify(const url::Url& origin, std::string_view service_domain);

}  // namespace qv::shell
