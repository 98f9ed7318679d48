#pragma once
// Bytes from the operating system's cryptographic random source.

#include <cstdint>
#include <span>
#include <string>

#include <tl/expected.hpp>

namespace qv::base {

// Fills `out` completely, or fails with the OS error text. Never falls back to a weaker source.
[[nodiscard]] tl::expected<void, std::string> fill_random(std::span<std::uint8_t> out);

}  // namespace qv::base
