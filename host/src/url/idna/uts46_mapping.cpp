/*
 * Applies the mapping step to one code point, with a shortcut for ASCII and the generated range
 * tables for the rest.
 */
#include "url/idna/uts46_mapping.hpp"

#include "url/idna/properties.hpp"

namespace qv::url::idna {

bool append_mapping(char32_t cp, std::u32string& out) {
  if (cp < 0x80) {
    // Without STD3 rules every ASCII code point is valid, except upper case which maps to lower case.
    out.push_back(cp >= U'A' && cp <= U'Z' ? cp + (U'a' - U'A') : cp);
    return true;
  }
  const Mapping mapping = mapping_of(cp);
  switch (mapping.kind) {
    case data::MappingKind::valid: out.push_back(cp); return true;
    case data::MappingKind::ignored: return true;
    case data::MappingKind::disallowed: return false;
    case data::MappingKind::mapped_by_offset: out.push_back(mapping.payload + mapping.offset_in_range); return true;
    case data::MappingKind::mapped_alternating:
      // The even offset is the mapped half of a pair and the odd one its target, which stays.
      out.push_back(mapping.offset_in_range % 2 == 0 ? cp + 1 : cp);
      return true;
    case data::MappingKind::mapped_to_sequence: {
      const std::uint32_t offset = mapping.payload >> data::kSequenceLengthBits;
      // The low five bits hold the length and the rest the offset: payload 0x43 means offset 2,
      // length 3.
      const std::uint32_t length = mapping.payload & ((1u << data::kSequenceLengthBits) - 1);
      out.append(data::mapping_sequences.data() + offset, length);
      return true;
    }
  }
  return false;
}

}  // namespace qv::url::idna
