#pragma once
// IPv6 hosts: the standard's parser (with embedded IPv4) and its canonical serialisation.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "url/url.hpp"

namespace qv::url {

using Ipv6Address = std::array<std::uint16_t, 8>;

// `input` is what stands between the brackets.
[[nodiscard]] tl::expected<Ipv6Address, ParseError> parse_ipv6(std::string_view input);

// Lower-case hex pieces, the first longest run of two or more zero pieces written as "::", no brackets.
void append_ipv6(std::string& out, const Ipv6Address& address);

}  // namespace qv::url
