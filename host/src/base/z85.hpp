#pragma once
// Z85, the ZeroMQ Base-85 text encoding: every 4 bytes become 5 printable characters that need no
// quoting in JSON, headers or script source.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace qv::base {

// Error: the input length is not a multiple of 4.
[[nodiscard]] tl::expected<std::string, std::string> z85_encode(std::span<const std::uint8_t> bytes);

// Error: the length is not a multiple of 5, a character is outside the alphabet, or a group's value
// exceeds 32 bits.
[[nodiscard]] tl::expected<std::vector<std::uint8_t>, std::string> z85_decode(std::string_view text);

}  // namespace qv::base
