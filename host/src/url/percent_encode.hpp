#pragma once
// The standard's percent-encode sets, and percent-encoding / -decoding of UTF-8 bytes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::url {

// Each set is a bit; a byte's entry holds the bits of every set that contains it.
enum class EncodeSet : std::uint8_t {
  c0_control = 1u << 0,
  fragment = 1u << 1,
  query = 1u << 2,
  special_query = 1u << 3,
  path = 1u << 4,
  userinfo = 1u << 5,
};

namespace detail {

constexpr std::array<std::uint8_t, 256> make_encode_table() {
  std::array<std::uint8_t, 256> table{};
  auto add = [&table](EncodeSet set, std::string_view bytes) {
    for (char c : bytes) table[static_cast<unsigned char>(c)] |= static_cast<std::uint8_t>(set);
  };
  constexpr std::uint8_t all = 0x3F;
  for (unsigned b = 0; b < 256; ++b) {
    if (b < 0x20 || b > 0x7E) table[b] = all;
  }
  // Each set includes the ones listed before it in its definition.
  add(EncodeSet::fragment, " \"<>`");
  add(EncodeSet::query, " \"#<>");
  add(EncodeSet::special_query, " \"#<>'");
  add(EncodeSet::path, " \"#<>?^`{}");
  add(EncodeSet::userinfo, " \"#<>?^`{}/:;=@[\\]|");
  return table;
}

inline constexpr std::array<std::uint8_t, 256> encode_table = make_encode_table();

}  // namespace detail

[[nodiscard]] constexpr bool in_encode_set(char c, EncodeSet set) noexcept {
  return (detail::encode_table[static_cast<unsigned char>(c)] & static_cast<std::uint8_t>(set)) != 0;
}

// Appends `bytes` with every byte in `set` written as %XX (upper-case hex).
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set);

// True when `c` is an ASCII hex digit; `hex_value` gives its value.
[[nodiscard]] constexpr bool is_hex_digit(char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
[[nodiscard]] constexpr unsigned hex_value(char c) noexcept {
  if (c <= '9') return static_cast<unsigned>(c - '0');
  return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

// %XX with two hex digits becomes that byte; any other '%' stays as it is.
[[nodiscard]] std::string percent_decode(std::string_view bytes);

}  // namespace qv::url
