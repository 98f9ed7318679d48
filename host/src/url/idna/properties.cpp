/*
 * Finds the mapping and the property word of a code point by binary search in generated range
 * tables. mapping_of unpacks a range's value into kind, payload and offset, and status_of reduces
 * that to one status. properties_of searches a separate pair of arrays.
 */
#include "url/idna/properties.hpp"

#include <algorithm>
#include <span>

namespace qv::url::idna {
namespace {

// Index of the range holding `cp`; every table starts at code point 0.
std::size_t range_index(std::span<const std::uint32_t> firsts, char32_t cp) {
  // upper_bound yields the first range that starts after `cp`, so the range before it holds `cp`.
  // The first range starts at 0, which keeps the subtraction from wrapping.
  const auto after = std::upper_bound(firsts.begin(), firsts.end(), static_cast<std::uint32_t>(cp));
  return static_cast<std::size_t>(after - firsts.begin()) - 1;
}

}  // namespace

Mapping mapping_of(char32_t cp) {
  const std::size_t index = range_index(data::mapping_range_firsts, cp);
  const std::uint32_t value = data::mapping_range_values[index];
  return Mapping{static_cast<data::MappingKind>(value >> data::kMappingKindShift),
                 value & data::kMappingPayloadMask,
                 static_cast<std::uint32_t>(cp) - data::mapping_range_firsts[index]};
}

Status status_of(char32_t cp) {
  const Mapping mapping = mapping_of(cp);
  switch (mapping.kind) {
    case data::MappingKind::valid: return Status::valid;
    case data::MappingKind::ignored: return Status::ignored;
    case data::MappingKind::disallowed: return Status::disallowed;
    case data::MappingKind::mapped_alternating:
      // Ranges of this kind alternate: even offsets map to the next code point, odd offsets are
      // those targets.
      return mapping.offset_in_range % 2 == 0 ? Status::mapped : Status::valid;
    case data::MappingKind::mapped_to_sequence:
    case data::MappingKind::mapped_by_offset: return Status::mapped;
  }
  return Status::disallowed;
}

std::uint32_t properties_of(char32_t cp) {
  return data::property_range_values[range_index(data::property_range_firsts, cp)];
}

}  // namespace qv::url::idna
