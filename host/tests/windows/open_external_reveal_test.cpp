// "plugin:opener|reveal_item_in_dir" on Windows: its two error texts come from the real shell.
#include <gtest/gtest.h>

#include "desktop/opener.hpp"

namespace qv::desktop {
namespace {

TEST(RevealItemInDir, PathWithoutParentIsRefusedBeforeTheShell) {
  auto result = opener_reveal_item_in_dir(nlohmann::json{{"paths", {"C:\\"}}});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Path doesn't have a parent: C:\\");
}

TEST(RevealItemInDir, PathTheShellCannotConvertIsNamed) {
  auto result = opener_reveal_item_in_dir(nlohmann::json{{"paths", {"C:\\qorvelan-missing-folder\\item.txt"}}});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Failed to convert path 'C:\\qorvelan-missing-folder' to ITEMIDLIST");
}

}  // namespace
}  // namespace qv::desktop
