/*
 * Checks how a bundle marker, a code pointer with a length, maps to a bundle type and its name,
 * and that the marker in this test executable matches the build setting.
 */
#include <gtest/gtest.h>

#include <optional>

#include "definition/bundle_type.hpp"

namespace {

using qv::definition::BundleMarker;
using qv::definition::BundleType;
using qv::definition::read_bundle_marker;

TEST(BundleMarker, KnownCodesOfLengthThreeOnly) {
  struct Case {
    const char* code;
    std::uint64_t length;
    std::optional<BundleType> expected;
  };
  // Pointer and length are judged together: MSIX with length 4 is refused although it starts with
  // a known code, while DEBIAN with length 3 reads as DEB. Case matters, and a null pointer gives
  // no type.
  const Case cases[] = {
      {"DEB", 3, BundleType::deb},     {"RPM", 3, BundleType::rpm},  {"APP", 3, BundleType::appimage},
      {"MSI", 3, BundleType::msi},     {"NSS", 3, BundleType::nsis}, {"msi", 3, std::nullopt},
      {"MSIX", 4, std::nullopt},       {"MS", 2, std::nullopt},      {"DMG", 3, std::nullopt},
      {"MSI", 0, std::nullopt},        {"XYZ", 3, std::nullopt},     {nullptr, 3, std::nullopt},
      {"DEBIAN", 3, BundleType::deb},  // only the referenced length is read
  };
  for (const auto& c : cases) {
    // Streaming a null character pointer is undefined, hence the substitute text.
    EXPECT_EQ(read_bundle_marker(BundleMarker{c.code, c.length}), c.expected) << (c.code ? c.code : "(null)");
  }
}

TEST(BundleMarker, NamesAreLowerCase) {
  EXPECT_EQ(qv::definition::bundle_type_name(BundleType::appimage), "appimage");
  EXPECT_EQ(qv::definition::bundle_type_name(BundleType::nsis), "nsis");
  EXPECT_EQ(qv::definition::bundle_type_name(BundleType::msi), "msi");
}

TEST(BundleMarker, ThisExecutableCarriesTheConfiguredCode) {
  const auto type = read_bundle_marker(qv::definition::executable_bundle_marker());
  ASSERT_TRUE(type.has_value());
  // The expected name is a macro supplied by the build, so it has to change together with the
  // configured code.
  EXPECT_EQ(qv::definition::bundle_type_name(*type), QV_EXPECTED_BUNDLE_NAME);
}

}  // namespace
