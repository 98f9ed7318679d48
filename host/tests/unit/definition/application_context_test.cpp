/*
 * Fixes the values the application context is built with, and the version parser's grammar. A
 * deliberate change of name, identifier, version or icon size has to be made here as well.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "definition/application_context.hpp"

namespace {

TEST(ApplicationContext, HoldsTheValuesTheAppCommandsAnswer) {
  const auto context = qv::definition::make_application_context();
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->package.name, "Qorvelan 2025");
  EXPECT_EQ(context->identity.product_name, "Qorvelan 2025");
  EXPECT_EQ(context->identity.identifier, "uz.qorvelan.desktop");
  EXPECT_EQ(context->package.version.to_string(), "1.0.1");
  EXPECT_EQ(context->package.version.major, 1u);
  EXPECT_EQ(context->package.version.minor, 0u);
  EXPECT_EQ(context->package.version.patch, 1u);
  EXPECT_EQ(context->package.package_name, "qorvelan_desktop");
  // No executable name is configured, and that must show as an absent value, not as an empty
  // string.
  EXPECT_FALSE(context->identity.executable_name.has_value());
}

TEST(ApplicationContext, DefaultWindowIconIsA32PixelRgbaImage) {
  const auto context = qv::definition::make_application_context();
  ASSERT_TRUE(context) << context.error();
  const auto& icon = context->default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 × 32 pixels at four bytes each make 4096. The next check is needed because a zero-filled
  // array would also have this size.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  EXPECT_TRUE(std::any_of(icon.rgba.begin(), icon.rgba.end(), [](std::uint8_t b) { return b != 0; }));
}

TEST(SemVer, ParsesAndRejects) {
  using qv::definition::parse_semver;
  const auto full = parse_semver("2.10.3-rc.1+build.7");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->major, 2u);
  EXPECT_EQ(full->minor, 10u);
  EXPECT_EQ(full->patch, 3u);
  EXPECT_EQ(full->pre_release, "rc.1");
  EXPECT_EQ(full->build, "build.7");
  EXPECT_EQ(full->to_string(), "2.10.3-rc.1+build.7");
  // Among the refused forms are a leading zero (01), an empty pre-release after the hyphen, an
  // empty identifier between two dots, and a fourth number.
  for (const char* bad : {"", "1", "1.0", "1.0.", "01.0.1", "1.0.x", "1.0.1-", "1.0.1-a..b", "1..1", "1.0.1.2"}) {
    EXPECT_FALSE(parse_semver(bad)) << bad;
  }
}

}  // namespace
