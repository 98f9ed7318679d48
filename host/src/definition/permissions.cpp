/*
 * Keeps the built-in command grants as one constant table and looks commands up in it. The rows
 * share a single grant and differ only in the command name, so adding a row is what allows a
 * command. The build checks the order of the rows, because find_command searches them by halving.
 * command_permission_table then hands the array out by span and adds the opener's URL scope, which
 * is built anew at each call.
 */
#include "definition/permissions.hpp"

#include <algorithm>
#include <array>

namespace qv::definition {

namespace {

// Grants refer to their patterns through spans and own nothing, so this array and kLocalMain must
// have static storage. Were they local to a function, the returned table would point at dead
// memory.
constexpr std::array<std::string_view, 1> kMainWindowOnly{"main"};

// All grants of this program are alike: local content in the window "main".
constexpr std::array<Grant, 1> kLocalMain{{{.pages = PageKind::local,
                                            .remote_url_pattern = {},
                                            .window_patterns = kMainWindowOnly,
                                            .webview_patterns = {},
                                            .scope = std::nullopt}}};

// What the default sets of core (app, event, image, menu, path, resources, tray, webview, window),
// opener and autostart yield, in byte order of the full name. Grants no plug-in of this program answers
// (all but some app, autostart, opener and window commands) are kept on purpose: the table matches the
// full command set pages may be granted, and a later plug-in can answer them without a change here.
constexpr std::array kAllowed = std::to_array<CommandGrants>({
    {"plugin:app|bundle_type", kLocalMain},
    {"plugin:app|framework_version", kLocalMain},
    {"plugin:app|identifier", kLocalMain},
    {"plugin:app|name", kLocalMain},
    {"plugin:app|register_listener", kLocalMain},
    {"plugin:app|remove_listener", kLocalMain},
    {"plugin:app|version", kLocalMain},
    {"plugin:autostart|disable", kLocalMain},
    {"plugin:autostart|enable", kLocalMain},
    {"plugin:autostart|is_enabled", kLocalMain},
    {"plugin:event|emit", kLocalMain},
    {"plugin:event|emit_to", kLocalMain},
    {"plugin:event|listen", kLocalMain},
    {"plugin:event|unlisten", kLocalMain},
    {"plugin:image|from_bytes", kLocalMain},
    {"plugin:image|from_path", kLocalMain},
    {"plugin:image|new", kLocalMain},
    {"plugin:image|rgba", kLocalMain},
    {"plugin:image|size", kLocalMain},
    {"plugin:menu|append", kLocalMain},
    {"plugin:menu|create_default", kLocalMain},
    {"plugin:menu|get", kLocalMain},
    {"plugin:menu|insert", kLocalMain},
    {"plugin:menu|is_checked", kLocalMain},
    {"plugin:menu|is_enabled", kLocalMain},
    {"plugin:menu|items", kLocalMain},
    {"plugin:menu|new", kLocalMain},
    {"plugin:menu|popup", kLocalMain},
    {"plugin:menu|prepend", kLocalMain},
    {"plugin:menu|remove", kLocalMain},
    {"plugin:menu|remove_at", kLocalMain},
    {"plugin:menu|set_accelerator", kLocalMain},
    {"plugin:menu|set_as_app_menu", kLocalMain},
    {"plugin:menu|set_as_help_menu_for_nsapp", kLocalMain},
    {"plugin:menu|set_as_window_menu", kLocalMain},
    {"plugin:menu|set_as_windows_menu_for_nsapp", kLocalMain},
    {"plugin:menu|set_checked", kLocalMain},
    {"plugin:menu|set_enabled", kLocalMain},
    {"plugin:menu|set_icon", kLocalMain},
    {"plugin:menu|set_text", kLocalMain},
    {"plugin:menu|text", kLocalMain},
    {"plugin:opener|open_url", kLocalMain},
    {"plugin:opener|reveal_item_in_dir", kLocalMain},
    {"plugin:path|basename", kLocalMain},
    {"plugin:path|dirname", kLocalMain},
    {"plugin:path|extname", kLocalMain},
    {"plugin:path|is_absolute", kLocalMain},
    {"plugin:path|join", kLocalMain},
    {"plugin:path|normalize", kLocalMain},
    {"plugin:path|resolve", kLocalMain},
    {"plugin:path|resolve_directory", kLocalMain},
    {"plugin:resources|close", kLocalMain},
    {"plugin:tray|get_by_id", kLocalMain},
    {"plugin:tray|new", kLocalMain},
    {"plugin:tray|remove_by_id", kLocalMain},
    {"plugin:tray|set_icon", kLocalMain},
    {"plugin:tray|set_icon_as_template", kLocalMain},
    {"plugin:tray|set_menu", kLocalMain},
    {"plugin:tray|set_show_menu_on_left_click", kLocalMain},
    {"plugin:tray|set_temp_dir_path", kLocalMain},
    {"plugin:tray|set_title", kLocalMain},
    {"plugin:tray|set_tooltip", kLocalMain},
    {"plugin:tray|set_visible", kLocalMain},
    {"plugin:webview|get_all_webviews", kLocalMain},
    {"plugin:webview|internal_toggle_devtools", kLocalMain},
    {"plugin:webview|webview_position", kLocalMain},
    {"plugin:webview|webview_size", kLocalMain},
    {"plugin:window|available_monitors", kLocalMain},
    {"plugin:window|current_monitor", kLocalMain},
    {"plugin:window|cursor_position", kLocalMain},
    {"plugin:window|get_all_windows", kLocalMain},
    {"plugin:window|inner_position", kLocalMain},
    {"plugin:window|inner_size", kLocalMain},
    {"plugin:window|internal_toggle_maximize", kLocalMain},
    {"plugin:window|is_always_on_top", kLocalMain},
    {"plugin:window|is_closable", kLocalMain},
    {"plugin:window|is_decorated", kLocalMain},
    {"plugin:window|is_enabled", kLocalMain},
    {"plugin:window|is_focused", kLocalMain},
    {"plugin:window|is_fullscreen", kLocalMain},
    {"plugin:window|is_maximizable", kLocalMain},
    {"plugin:window|is_maximized", kLocalMain},
    {"plugin:window|is_minimizable", kLocalMain},
    {"plugin:window|is_minimized", kLocalMain},
    {"plugin:window|is_resizable", kLocalMain},
    {"plugin:window|is_visible", kLocalMain},
    {"plugin:window|monitor_from_point", kLocalMain},
    {"plugin:window|outer_position", kLocalMain},
    {"plugin:window|outer_size", kLocalMain},
    {"plugin:window|primary_monitor", kLocalMain},
    {"plugin:window|scale_factor", kLocalMain},
    {"plugin:window|theme", kLocalMain},
    {"plugin:window|title", kLocalMain},
});

// Looks for a neighbouring pair whose left name is not smaller than the right one; finding none
// means the list strictly ascends. Equal names count as such a pair, so a command listed twice
// fails as well. A list of no or one entry passes.
constexpr bool strictly_byte_ordered(std::span<const CommandGrants> list) {
  return std::adjacent_find(list.begin(), list.end(), [](const CommandGrants& a, const CommandGrants& b) {
           return !(a.command < b.command);
         }) == list.end();
}
// A row in the wrong place stops the build here; otherwise the binary search could miss commands
// at run time without any error. Insert new rows by byte value, not by eye: '|' sorts after the
// lower-case letters, so rows of a plug-in called "apps" would go before those of "app".
static_assert(strictly_byte_ordered(kAllowed), "the lookup relies on byte order without duplicates");

}  // namespace

// The list must be in ascending byte order, as the static assertion ensures for kAllowed; on an
// unordered list an existing command may be reported as absent. The result points into the
// caller's list and is valid only as long as that storage. An empty list gives null.
const CommandGrants* find_command(std::span<const CommandGrants> list, std::string_view command) {
  const auto it = std::lower_bound(list.begin(), list.end(), command,
                                   [](const CommandGrants& entry, std::string_view name) { return entry.command < name; });
  // lower_bound stops at the first name not below the wanted one, which need not be equal. Asked
  // for "plugin:app|hide" it stops at "plugin:app|identifier", and the comparison turns that into
  // null. The end test has to come first, since the end iterator must not be dereferenced.
  return it != list.end() && it->command == command ? &*it : nullptr;
}

PermissionTable command_permission_table() {
  // The allowed span views the static array, so copying the table does not copy the rows. The
  // command scopes stay empty because no grant names one; the opener's entries go under the
  // plug-in's name in the global scopes instead. The nested braces make each entry a JSON object,
  // for instance {"url": "mailto:*"}, not an array.
  PermissionTable table{.allowed = kAllowed, .denied = {}, .command_scopes = {}, .global_scopes = {}};
  // The opener's default URL scope: what its open command may hand to the system.
  table.global_scopes.emplace(
      "opener", ScopeEntries{.allowed = {nlohmann::json{{"url", "mailto:*"}}, nlohmann::json{{"url", "tel:*"}},
                                         nlohmann::json{{"url", "http://*"}}, nlohmann::json{{"url", "https://*"}}},
                             .denied = {}});
  return table;
}

}  // namespace qv::definition
