#pragma once
// The URL Standard's "domain to ASCII": UTS #46 ToASCII with the flags the URL Standard sets.

#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace qv::url {

// `domain` is the percent-decoded host as UTF-8. Returns the ASCII domain, or a short English reason
// for the failure (e.g. "invalid punycode in label 'xn--a'").
[[nodiscard]] tl::expected<std::string, std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

}  // namespace qv::url
