// The permission table against the plug-ins the program registers: every command a plug-in answers is
// granted (or on the short list of those granted to no page), and every grant reaches a handler or is
// marked as kept without one.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "definition/application_context.hpp"
#include "definition/permissions.hpp"
#include "framework/commands/command_table.hpp"
#include "shell/plugins.hpp"

namespace {

using qv::definition::command_permission_table;
using qv::definition::find_command;
using qv::framework::CallAnswer;
using qv::framework::CommandRequest;

// Says what a granted command is expected to meet. The agreement test compares it with what the
// plug-ins answer, so adding or dropping a handler means changing the row's mark as well.
enum class Reach { answered, kept_without_handler };
constexpr Reach kAnswered = Reach::answered;
// Granted, but no plug-in of this program answers it: the table matches the full command set pages may
// be granted, so a later plug-in can answer it without a table change.
constexpr Reach kKeptWithoutHandler = Reach::kept_without_handler;

// One expected entry of the permission table. Position matters along with the name, because the
// names are compared as an ordered list.
struct TableRow {
  std::string_view command;
  Reach reach;
};

// Every command name in the permission table, in its order.
constexpr auto kTableRows = std::to_array<TableRow>({
    {"plugin:app|bundle_type", kAnswered},
    {"plugin:app|framework_version", kAnswered},
    {"plugin:app|identifier", kAnswered},
    {"plugin:app|name", kAnswered},
    {"plugin:app|register_listener", kAnswered},
    {"plugin:app|remove_listener", kAnswered},
    {"plugin:app|version", kAnswered},
    {"plugin:autostart|disable", kAnswered},
    {"plugin:autostart|enable", kAnswered},
    {"plugin:autostart|is_enabled", kAnswered},
    {"plugin:event|emit", kKeptWithoutHandler},
    {"plugin:event|emit_to", kKeptWithoutHandler},
    {"plugin:event|listen", kKeptWithoutHandler},
    {"plugin:event|unlisten", kKeptWithoutHandler},
    {"plugin:image|from_bytes", kKeptWithoutHandler},
    {"plugin:image|from_path", kKeptWithoutHandler},
    {"plugin:image|new", kKeptWithoutHandler},
    {"plugin:image|rgba", kKeptWithoutHandler},
    {"plugin:image|size", kKeptWithoutHandler},
    {"plugin:menu|append", kKeptWithoutHandler},
    {"plugin:menu|create_default", kKeptWithoutHandler},
    {"plugin:menu|get", kKeptWithoutHandler},
    {"plugin:menu|insert", kKeptWithoutHandler},
    {"plugin:menu|is_checked", kKeptWithoutHandler},
    {"plugin:menu|is_enabled", kKeptWithoutHandler},
    {"plugin:menu|items", kKeptWithoutHandler},
    {"plugin:menu|new", kKeptWithoutHandler},
    {"plugin:menu|popup", kKeptWithoutHandler},
    {"plugin:menu|prepend", kKeptWithoutHandler},
    {"plugin:menu|remove", kKeptWithoutHandler},
    {"plugin:menu|remove_at", kKeptWithoutHandler},
    {"plugin:menu|set_accelerator", kKeptWithoutHandler},
    {"plugin:menu|set_as_app_menu", kKeptWithoutHandler},
    {"plugin:menu|set_as_help_menu_for_nsapp", kKeptWithoutHandler},
    {"plugin:menu|set_as_window_menu", kKeptWithoutHandler},
    {"plugin:menu|set_as_windows_menu_for_nsapp", kKeptWithoutHandler},
    {"plugin:menu|set_checked", kKeptWithoutHandler},
    {"plugin:menu|set_enabled", kKeptWithoutHandler},
    {"plugin:menu|set_icon", kKeptWithoutHandler},
    {"plugin:menu|set_text", kKeptWithoutHandler},
    {"plugin:menu|text", kKeptWithoutHandler},
    {"plugin:opener|open_url", kAnswered},
    {"plugin:opener|reveal_item_in_dir", kAnswered},
    {"plugin:path|basename", kKeptWithoutHandler},
    {"plugin:path|dirname", kKeptWithoutHandler},
    {"plugin:path|extname", kKeptWithoutHandler},
    {"plugin:path|is_absolute", kKeptWithoutHandler},
    {"plugin:path|join", kKeptWithoutHandler},
    {"plugin:path|normalize", kKeptWithoutHandler},
    {"plugin:path|resolve", kKeptWithoutHandler},
    {"plugin:path|resolve_directory", kKeptWithoutHandler},
    {"plugin:resources|close", kKeptWithoutHandler},
    {"plugin:tray|get_by_id", kKeptWithoutHandler},
    {"plugin:tray|new", kKeptWithoutHandler},
    {"plugin:tray|remove_by_id", kKeptWithoutHandler},
    {"plugin:tray|set_icon", kKeptWithoutHandler},
    {"plugin:tray|set_icon_as_template", kKeptWithoutHandler},
    {"plugin:tray|set_menu", kKeptWithoutHandler},
    {"plugin:tray|set_show_menu_on_left_click", kKeptWithoutHandler},
    {"plugin:tray|set_temp_dir_path", kKeptWithoutHandler},
    {"plugin:tray|set_title", kKeptWithoutHandler},
    {"plugin:tray|set_tooltip", kKeptWithoutHandler},
    {"plugin:tray|set_visible", kKeptWithoutHandler},
    {"plugin:webview|get_all_webviews", kKeptWithoutHandler},
    {"plugin:webview|internal_toggle_devtools", kKeptWithoutHandler},
    {"plugin:webview|webview_position", kKeptWithoutHandler},
    {"plugin:webview|webview_size", kKeptWithoutHandler},
    {"plugin:window|available_monitors", kKeptWithoutHandler},
    {"plugin:window|current_monitor", kKeptWithoutHandler},
    {"plugin:window|cursor_position", kKeptWithoutHandler},
    {"plugin:window|get_all_windows", kKeptWithoutHandler},
    {"plugin:window|inner_position", kKeptWithoutHandler},
    {"plugin:window|inner_size", kAnswered},
    {"plugin:window|internal_toggle_maximize", kKeptWithoutHandler},
    {"plugin:window|is_always_on_top", kKeptWithoutHandler},
    {"plugin:window|is_closable", kKeptWithoutHandler},
    {"plugin:window|is_decorated", kKeptWithoutHandler},
    {"plugin:window|is_enabled", kKeptWithoutHandler},
    {"plugin:window|is_focused", kAnswered},
    {"plugin:window|is_fullscreen", kKeptWithoutHandler},
    {"plugin:window|is_maximizable", kKeptWithoutHandler},
    {"plugin:window|is_maximized", kKeptWithoutHandler},
    {"plugin:window|is_minimizable", kKeptWithoutHandler},
    {"plugin:window|is_minimized", kKeptWithoutHandler},
    {"plugin:window|is_resizable", kAnswered},
    {"plugin:window|is_visible", kAnswered},
    {"plugin:window|monitor_from_point", kKeptWithoutHandler},
    {"plugin:window|outer_position", kKeptWithoutHandler},
    {"plugin:window|outer_size", kKeptWithoutHandler},
    {"plugin:window|primary_monitor", kKeptWithoutHandler},
    {"plugin:window|scale_factor", kAnswered},
    {"plugin:window|theme", kKeptWithoutHandler},
    {"plugin:window|title", kAnswered},
});

// Answered by a registered plug-in, granted to no page.
constexpr std::array<std::string_view, 1> kAnsweredWithoutGrant{"plugin:shell|open"};

// "plugin:<plug-in>|<command>" for every command the program's plug-ins answer.
std::set<std::string> answered_by_program_plugins() {
  // A set, so a name reported twice counts once and lookups do not depend on the order in which
  // plug-ins are registered.
  std::set<std::string> names;
  auto plugins = qv::shell::program_plugins();
  EXPECT_TRUE(plugins.has_value()) << plugins.error();
  // The function returns a value, so it cannot use a fatal assertion. It records the failure and
  // returns the empty set, after which the caller also reports the rows marked as answered.
  if (!plugins) return names;
  for (const auto& plugin : *plugins) {
    const auto commands = qv::framework::answered_commands(plugin);
    // An empty list would look the same as a plug-in with no commands, and its handlers would
    // escape the comparison with the grants. Plug-ins therefore need a commands function built by
    // command_table, whose names can be listed.
    EXPECT_FALSE(commands.empty()) << plugin.name << ": its commands are not enumerable";
    // The prefix rebuilds the full name used by pages and by the permission table; a plug-in
    // itself knows only the part after the bar.
    for (const auto& command : commands) names.insert("plugin:" + plugin.name + "|" + command);
  }
  return names;
}

// Returns null for a name without a row. The pointer stays valid because the rows are a constant
// at namespace scope.
const TableRow* find_row(std::string_view command) {
  const auto row = std::find_if(kTableRows.begin(), kTableRows.end(),
                                [command](const TableRow& r) { return r.command == command; });
  return row == kTableRows.end() ? nullptr : &*row;
}

// Adding a grant, widening it to other pages or windows, or reordering the table fails here, so
// such a change has to be made in both places on purpose.
TEST(PermissionTable, HoldsExactlyTheseCommandsEachForLocalContentInMain) {
  const auto table = command_permission_table();
  std::vector<std::string_view> names;
  for (const auto& entry : table.allowed) names.push_back(entry.command);
  std::vector<std::string_view> expected;
  for (const auto& row : kTableRows) expected.push_back(row.command);
  // Comparing vectors checks order, duplicates and length together; a lookup per name would miss
  // an extra grant.
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(table.denied.empty());

  for (const auto& entry : table.allowed) {
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(entry.grants.size(), 1u) << entry.command;
    const auto& grant = entry.grants.front();
    EXPECT_EQ(grant.pages, qv::definition::PageKind::local) << entry.command;
    // Copied into a vector so that the whole list is compared: a second window pattern beside
    // "main" would fail.
    EXPECT_EQ(std::vector<std::string_view>(grant.window_patterns.begin(), grant.window_patterns.end()),
              std::vector<std::string_view>{"main"})
        << entry.command;
    // The grant is expressed through window patterns alone, with no webview patterns and no scope
    // to narrow it.
    EXPECT_TRUE(grant.webview_patterns.empty()) << entry.command;
    EXPECT_FALSE(grant.scope.has_value()) << entry.command;
  }
}

// A lookup must not accept a prefix, a trailing space or another letter case, as a near match
// would hand out a permission nobody granted.
TEST(PermissionTable, FindsWholeNamesOnly) {
  const auto table = command_permission_table();
  for (const auto& row : kTableRows) EXPECT_NE(find_command(table.allowed, row.command), nullptr) << row.command;
  // The list mixes real but ungranted names, such as "plugin:shell|open", with distorted forms of
  // granted ones, such as "plugin:window|title " with its trailing space.
  for (const char* name : {"plugin:shell|open", "plugin:shell|execute", "plugin:window|set_title", "greet",
                           "plugin:app|", "plugin:window|title ", "plugin:Window|title", ""}) {
    EXPECT_EQ(find_command(table.allowed, name), nullptr) << name;
  }
}

// Compares both directions: from the plug-ins to the table, to find handlers no page can reach
// unless listed as such, and from the table to the plug-ins, to find grants whose mark no longer
// fits.
TEST(PermissionTable, AgreesWithTheCommandsTheProgramsPluginsAnswer) {
  const auto table = command_permission_table();
  const std::set<std::string> answered = answered_by_program_plugins();

  for (const auto& command : answered) {
    const bool granted = find_command(table.allowed, command) != nullptr;
    const bool listed = std::find(kAnsweredWithoutGrant.begin(), kAnsweredWithoutGrant.end(), command) !=
                        kAnsweredWithoutGrant.end();
    // Exactly one of the two must hold. "plugin:shell|open" passes as not granted but listed; a
    // new handler that is neither fails, and so does a listed one that later receives a grant.
    EXPECT_NE(granted, listed) << command << (granted ? ": granted, yet listed as granted to no page"
                                                      : ": answered, but granted to no page");
  }
  // Keeps the exception list from going stale: an entry whose handler was removed would otherwise
  // go unnoticed, since the loop above only visits answered commands.
  for (std::string_view command : kAnsweredWithoutGrant) {
    EXPECT_TRUE(answered.contains(std::string(command))) << command << ": listed, but no plug-in answers it";
  }
  for (const auto& entry : table.allowed) {
    const TableRow* row = find_row(entry.command);
    // Fatal, because the row is dereferenced just below. A granted command without a row ends the
    // test here.
    ASSERT_NE(row, nullptr) << entry.command;
    const bool reached = answered.contains(std::string(entry.command));
    // Fails both ways: a handler added for a command marked as kept without one, and a handler
    // lost for a command marked as answered.
    EXPECT_EQ(reached, row->reach == kAnswered)
        << entry.command << (reached ? ": a plug-in answers it, yet it is marked as kept without a handler"
                                     : ": no plug-in answers it, and it is not marked as kept without a handler");
  }
}

// Tests command_table by itself, calling the plug-in's function directly, so no permission check
// or dispatcher takes part.
TEST(CommandTable, RunsTheEntryOfTheSameNameAndKnowsNoOther) {
  // The handlers hold a reference to this list, so it is declared before the plug-in and outlives
  // it.
  std::vector<std::string> ran;
  const qv::framework::Plugin plugin{
      .name = "sample",
      .page_scripts = {},
      .commands = qv::framework::command_table(
          {{"first", [&ran](const CommandRequest&) { ran.emplace_back("first"); return CallAnswer::success(1); }},
           {"second", [&ran](const CommandRequest&) { ran.emplace_back("second"); return CallAnswer::success(2); }}})};
  // The names come back in the order in which the entries were given.
  EXPECT_EQ(qv::framework::answered_commands(plugin), (std::vector<std::string>{"first", "second"}));

  // value() throws if the context cannot be made, which ends the test before a request is built on
  // it.
  const auto context = qv::definition::make_application_context().value();
  const qv::framework::PageCall call{};
  const auto run = [&](std::string_view name) {
    return plugin.commands(CommandRequest{.name = name, .payload = call.payload, .call = call, .context = context});
  };
  const auto second = run("second");
  // Fatal, because an empty result means that the name is not answered, and the next line reads
  // through it.
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(std::get<nlohmann::json>(second->body), 2);
  // An unknown name gives an empty optional, not an error answer, so a caller can tell "not mine"
  // from "failed". "firs" and "second " rule out prefix matching and trimming.
  for (std::string_view unknown : {"", "Second", "second ", "firs", "third"}) EXPECT_FALSE(run(unknown)) << unknown;
  // Checked after the unknown names, so it also shows that none of them ran a handler on the way
  // to being refused.
  EXPECT_EQ(ran, std::vector<std::string>{"second"});

  // A plain function in place of a command_table can be called but not asked for its names. The
  // empty list it gives is the case answered_by_program_plugins reports as not enumerable.
  const qv::framework::Plugin opaque{.name = "opaque",
                                     .page_scripts = {},
                                     .commands = [](const CommandRequest&) { return std::optional<CallAnswer>(); }};
  EXPECT_TRUE(qv::framework::answered_commands(opaque).empty());
}

}  // namespace
