#pragma once
// IPv4 hosts in every spelling the standard accepts: 1 to 4 parts, each decimal, octal (leading 0)
// or hex (0x), the last part filling the remaining bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "url/url.hpp"

namespace qv::url {

// The standard's "ends in a number": decides whether a domain is parsed as IPv4.
[[nodiscard]] bool ends_in_a_number(std::string_view ascii_domain) noexcept;

[[nodiscard]] tl::expected<std::uint32_t, ParseError> parse_ipv4(std::string_view ascii_domain);

// Dotted decimal.
void append_ipv4(std::string& out, std::uint32_t address);

}  // namespace qv::url
