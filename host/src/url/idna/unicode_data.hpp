#pragma once
// Unicode tables generated at build time by scripts/gen_idna_tables.py (see there for data versions and the
// packed formats). Every range table is a pair of arrays: sorted first code points, and one value per range;
// a range ends where the next one begins.

#include <cstdint>
#include <span>

namespace qv::url::idna::data {

// ---- UTS #46 mapping (nontransitional: deviations are valid; STD3 rules are checked separately)
enum class MappingKind : std::uint32_t {
  valid = 0,
  ignored = 1,
  disallowed = 2,
  mapped_to_sequence = 3,  // payload: offset << kSequenceLengthBits | length, into mapping_sequences
  mapped_by_offset = 4,    // payload: the target of the range's first code point; first + k maps to target + k
  mapped_alternating = 5,  // first + 2k maps to first + 2k + 1, which is itself valid
};
inline constexpr std::uint32_t kMappingKindShift = 29;
inline constexpr std::uint32_t kMappingPayloadMask = (1u << kMappingKindShift) - 1;
inline constexpr std::uint32_t kSequenceLengthBits = 5;

extern const std::span<const std::uint32_t> mapping_range_firsts;
extern const std::span<const std::uint32_t> mapping_range_values;  // kind << kMappingKindShift | payload
extern const std::span<const char32_t> mapping_sequences;

// ---- Character properties, packed into one word per range
enum class BidiClass : std::uint32_t {
  other = 0,  // every class that no IDNA bidi rule allows (B, S, WS, LRE, RLO, ...)
  left_to_right,
  right_to_left,
  arabic_letter,
  european_number,
  european_separator,
  european_terminator,
  arabic_number,
  common_separator,
  nonspacing_mark,
  boundary_neutral,
  other_neutral,
};
enum class JoiningType : std::uint32_t {
  non_joining = 0,
  left_joining,
  right_joining,
  dual_joining,
  transparent,
  join_causing,
};
inline constexpr std::uint32_t kCombiningClassMask = 0xFF;  // Canonical_Combining_Class in bits 0..7
inline constexpr std::uint32_t kBidiShift = 8;              // 4 bits
inline constexpr std::uint32_t kJoiningShift = 12;          // 3 bits
inline constexpr std::uint32_t kMarkBit = 1u << 15;         // General_Category Mn, Mc or Me
inline constexpr std::uint32_t kNfcCheckBit = 1u << 16;     // NFC_Quick_Check is No or Maybe

extern const std::span<const std::uint32_t> property_range_firsts;
extern const std::span<const std::uint32_t> property_range_values;

// ---- Canonical normalisation (Hangul syllables are algorithmic and not listed)
extern const std::span<const std::uint32_t> decomposed_code_points;  // sorted
extern const std::span<const std::uint32_t> decomposition_slices;    // offset << 3 | length, full decomposition
extern const std::span<const char32_t> decomposition_pool;
extern const std::span<const std::uint64_t> composition_keys;  // sorted, first << 21 | second
extern const std::span<const char32_t> composites;

}  // namespace qv::url::idna::data
