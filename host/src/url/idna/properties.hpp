#pragma once
// Per-code-point lookups in the generated tables (binary search over sorted ranges).

#include <cstdint>

#include "url/idna/unicode_data.hpp"

namespace qv::url::idna {

// UTS #46 status after folding for nontransitional processing.
enum class Status : std::uint8_t { valid, ignored, disallowed, mapped };

struct Mapping {
  data::MappingKind kind;
  std::uint32_t payload;
  std::uint32_t offset_in_range;  // cp - first code point of its range
};

[[nodiscard]] Mapping mapping_of(char32_t cp);
[[nodiscard]] Status status_of(char32_t cp);

// Packed property word, see unicode_data.hpp.
[[nodiscard]] std::uint32_t properties_of(char32_t cp);

[[nodiscard]] constexpr std::uint8_t combining_class(std::uint32_t properties) {
  return static_cast<std::uint8_t>(properties & data::kCombiningClassMask);
}
[[nodiscard]] constexpr data::BidiClass bidi_class(std::uint32_t properties) {
  return static_cast<data::BidiClass>((properties >> data::kBidiShift) & 0xF);
}
[[nodiscard]] constexpr data::JoiningType joining_type(std::uint32_t properties) {
  return static_cast<data::JoiningType>((properties >> data::kJoiningShift) & 0x7);
}
[[nodiscard]] constexpr bool is_mark(std::uint32_t properties) { return (properties & data::kMarkBit) != 0; }
// False when the code point, wherever it stands, cannot keep a string from being NFC as it is.
[[nodiscard]] constexpr bool needs_nfc_check(std::uint32_t properties) {
  return (properties & (data::kNfcCheckBit | data::kCombiningClassMask)) != 0;
}

}  // namespace qv::url::idna
