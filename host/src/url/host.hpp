#pragma once
// The host parser: IPv6 in brackets, opaque hosts of non-special URLs, and domains (domain to ASCII,
// then IPv4 when the domain ends in a number).

#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "url/url.hpp"

namespace qv::url {

// Parses `input` and appends the serialised host to `out`; on failure `out` is left unchanged.
// `special` is whether the URL's scheme is special (non-special URLs get opaque hosts).
[[nodiscard]] tl::expected<HostType, ParseError> append_host(std::string& out, std::string_view input, bool special);

// True when `host` (serialised, as a parsed URL gives it) is `domain` or one of its sub-domains: the match
// is on a label boundary, so "notqorvelan.uz" is not within "qorvelan.uz". An empty host or domain never
// matches.
[[nodiscard]] bool host_within_domain(std::string_view host, std::string_view domain);

[[nodiscard]] constexpr bool is_forbidden_host_code_point(char c) noexcept {
  switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

[[nodiscard]] constexpr bool is_forbidden_domain_code_point(char c) noexcept {
  const auto b = static_cast<unsigned char>(c);
  return is_forbidden_host_code_point(c) || b <= 0x1F || c == '%' || b == 0x7F;
}

}  // namespace qv::url
