#pragma once
// Which installer kind the executable was packaged for, read from the marker section it carries.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv::definition {

enum class BundleType { deb, rpm, appimage, msi, nsis, app, dmg };

// The marker: the address and length of a short ASCII code, stored in a section of its own.
struct BundleMarker {
  const char* code;
  std::uint64_t length;
};
static_assert(sizeof(BundleMarker) == 16);

// Length other than 3 or an unknown code: no bundle type.
[[nodiscard]] std::optional<BundleType> read_bundle_marker(const BundleMarker& marker);

[[nodiscard]] std::string_view bundle_type_name(BundleType type);

// The marker compiled into this executable.
[[nodiscard]] const BundleMarker& executable_bundle_marker();

}  // namespace qv::definition
