/*
 * Pins the table returned by command_permission_table(): how many commands each plug-in group is
 * granted, the order of the list, the single grant behind each entry, and the address patterns
 * given to the opener. Each test fetches the table for itself and only reads it. The expected
 * values are written out by hand, so a change to the table has to be repeated here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "definition/permissions.hpp"
#include "framework/dispatch.hpp"

namespace {

using qv::definition::command_permission_table;
using qv::definition::PageKind;

TEST(PermissionTable, NinetyThreeGrantsByGroup) {
  const auto table = command_permission_table();
  std::map<std::string, int> per_group;
  for (const auto& entry : table.allowed) {
    const auto name = qv::framework::split_command_name(entry.command);
    // The plug-in part becomes the map key, so "plugin:app|bundle_type" counts under "app"; a name
    // without the prefix has no group and ends the test.
    ASSERT_TRUE(name.is_plugin) << entry.command;
    ++per_group[std::string(name.plugin)];
  }
  const std::map<std::string, int> expected{
      {"app", 7},   {"autostart", 3}, {"event", 4}, {"image", 5},   {"menu", 22},   {"opener", 2},
      {"path", 8},  {"resources", 1}, {"tray", 11}, {"webview", 4}, {"window", 26},
  };
  // Comparing whole maps also catches a group that is new or gone; the counts add up to the 93
  // checked next.
  EXPECT_EQ(per_group, expected);
  EXPECT_EQ(table.allowed.size(), 93u);
  EXPECT_TRUE(table.denied.empty());
  EXPECT_TRUE(table.command_scopes.empty());
}

TEST(PermissionTable, ByteOrderedAndEveryGrantLocalContentInMain) {
  const auto table = command_permission_table();
  EXPECT_TRUE(std::is_sorted(table.allowed.begin(), table.allowed.end(),
                             [](const auto& a, const auto& b) { return a.command < b.command; }));
  EXPECT_EQ(table.allowed.front().command, "plugin:app|bundle_type");
  EXPECT_EQ(table.allowed.back().command, "plugin:window|title");
  for (const auto& entry : table.allowed) {
    // Fatal, because front() on an empty list is undefined behaviour.
    ASSERT_EQ(entry.grants.size(), 1u) << entry.command;
    const auto& grant = entry.grants.front();
    EXPECT_EQ(grant.pages, PageKind::local) << entry.command;
    ASSERT_EQ(grant.window_patterns.size(), 1u) << entry.command;
    EXPECT_EQ(grant.window_patterns.front(), "main");
    EXPECT_TRUE(grant.webview_patterns.empty());
    EXPECT_FALSE(grant.scope.has_value());
  }
}

TEST(PermissionTable, NamedCommandsPresentAndShellAbsent) {
  const auto table = command_permission_table();
  for (const char* name : {"plugin:app|framework_version", "plugin:autostart|is_enabled", "plugin:opener|open_url",
                           "plugin:opener|reveal_item_in_dir", "plugin:menu|set_as_windows_menu_for_nsapp",
                           "plugin:tray|set_show_menu_on_left_click", "plugin:webview|internal_toggle_devtools",
                           "plugin:window|title", "plugin:resources|close", "plugin:path|resolve_directory"}) {
    EXPECT_NE(qv::definition::find_command(table.allowed, name), nullptr) << name;
  }
  // Near misses of granted names (no command, a trailing space, a capital letter) have to miss
  // too, so the lookup is by exact text.
  for (const char* name : {"plugin:shell|open", "plugin:shell|execute", "plugin:window|set_title", "greet",
                           "plugin:app|", "plugin:window|title ", "plugin:Window|title"}) {
    EXPECT_EQ(qv::definition::find_command(table.allowed, name), nullptr) << name;
  }
}

TEST(PermissionTable, OpenerGlobalScope) {
  const auto table = command_permission_table();
  ASSERT_EQ(table.global_scopes.size(), 1u);
  const auto& opener = table.global_scopes.at("opener");
  const std::vector<nlohmann::json> allowed{
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  // Vector equality goes element by element, so the order of the four patterns counts.
  EXPECT_EQ(opener.allowed, allowed);
  EXPECT_TRUE(opener.denied.empty());
}

}  // namespace
