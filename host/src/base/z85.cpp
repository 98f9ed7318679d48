/*
 * Encodes bytes as Z85 text and back in independent groups: four bytes form one big-endian 32-bit
 * number, written as five base-85 digits, most significant first. Both directions share one
 * alphabet, the decoder through a reverse table built from it at compile time. Lengths are checked
 * before any group is read, and empty input gives an empty result.
 */
#include "base/z85.hpp"

#include <array>

namespace qv::base {

namespace {

constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(kAlphabet.size() == 85);

// Digits run from 0 to 84, so 0xFF cannot clash with a real one.
constexpr std::uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotInAlphabet);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = make_decode_table();

}  // namespace

tl::expected<std::string, std::string> z85_encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) {
    return tl::unexpected("Z85 input length " + std::to_string(bytes.size()) + " is not a multiple of 4");
  }
  std::string text;
  text.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                          (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    std::array<char, 5> group{};
    // Digits come out least significant first, so the group fills from the back: bytes 0, 0, 0, 86
    // give value 86 and the text "00011".
    for (std::size_t k = 5; k-- > 0;) {
      group[k] = kAlphabet[value % 85];
      value /= 85;
    }
    text.append(group.data(), group.size());
  }
  return text;
}

tl::expected<std::vector<std::uint8_t>, std::string> z85_decode(std::string_view text) {
  if (text.size() % 5 != 0) {
    return tl::unexpected("Z85 text length " + std::to_string(text.size()) + " is not a multiple of 5");
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 5 * 4);
  for (std::size_t i = 0; i < text.size(); i += 5) {
    // Five digits reach 85^5 - 1 = 4437053124, more than 32 bits hold, so 64 bits are needed for
    // the range check below.
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < 5; ++k) {
      const std::uint8_t digit = kDecode[static_cast<unsigned char>(text[i + k])];
      if (digit == kNotInAlphabet) {
        return tl::unexpected("Z85 text has a character outside the alphabet at offset " + std::to_string(i + k));
      }
      value = value * 85 + digit;
    }
    if (value > 0xFFFFFFFFu) {
      return tl::unexpected("Z85 group at offset " + std::to_string(i) + " exceeds 32 bits");
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFFu));
    }
  }
  return bytes;
}

}  // namespace qv::base
