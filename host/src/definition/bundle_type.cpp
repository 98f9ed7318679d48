/*
 * Translates between the executable's three-letter marker code, the BundleType value and that
 * type's lower-case name.
 */
#include "definition/bundle_type.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace qv::definition {

std::optional<BundleType> read_bundle_marker(const BundleMarker& marker) {
  if (marker.length != 3 || marker.code == nullptr) return std::nullopt;
  // No code maps to app or dmg, so a marker never yields them, although bundle_type_name can name
  // them.
  static constexpr std::array<std::pair<std::string_view, BundleType>, 5> kCodes{{
      {"DEB", BundleType::deb},
      {"RPM", BundleType::rpm},
      {"APP", BundleType::appimage},
      {"MSI", BundleType::msi},
      {"NSS", BundleType::nsis},
  }};
  // Built from the pointer and the checked length, so the code needs no terminating NUL. The match
  // is case-sensitive: "deb" finds nothing.
  const std::string_view code(marker.code, 3);
  for (const auto& [text, type] : kCodes) {
    if (code == text) return type;
  }
  return std::nullopt;
}

std::string_view bundle_type_name(BundleType type) {
  switch (type) {
    case BundleType::deb: return "deb";
    case BundleType::rpm: return "rpm";
    case BundleType::appimage: return "appimage";
    case BundleType::msi: return "msi";
    case BundleType::nsis: return "nsis";
    case BundleType::app: return "app";
    case BundleType::dmg: return "dmg";
  }
  return "";
}

}  // namespace qv::definition
