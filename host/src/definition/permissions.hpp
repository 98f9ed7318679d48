#pragma once
// The Command permission table: which plug-in commands a page may call, from which window and from
// which kind of page. Fixed when the program is built.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv::definition {

enum class PageKind : std::uint8_t { local, remote };

// One way a caller may be admitted to a command.
struct Grant {
  PageKind pages = PageKind::local;
  std::string_view remote_url_pattern;               // remote grants only: glob over the page address
  std::span<const std::string_view> window_patterns;   // glob patterns over the window label
  std::span<const std::string_view> webview_patterns;  // glob patterns over the webview label
  std::optional<std::string_view> scope;               // name of a command scope
};

struct CommandGrants {
  std::string_view command;  // full name, "plugin:<plug-in>|<command>"
  std::span<const Grant> grants;
};

// Allowed and denied entries of a scope; each entry is a JSON object the plug-in interprets.
struct ScopeEntries {
  std::vector<nlohmann::json> allowed;
  std::vector<nlohmann::json> denied;
};

struct PermissionTable {
  std::span<const CommandGrants> allowed;  // in byte order of the full name
  std::span<const CommandGrants> denied;   // same shape and order
  std::map<std::string, ScopeEntries, std::less<>> command_scopes;  // by scope name
  std::map<std::string, ScopeEntries, std::less<>> global_scopes;   // by plug-in name
};

// The entry for `command` in a byte-ordered list, or null.
[[nodiscard]] const CommandGrants* find_command(std::span<const CommandGrants> list, std::string_view command);

// The table this program is built with: every command of the core, opener and auto-start default sets,
// granted to local content in window "main" only, plus the opener's URL scope.
[[nodiscard]] PermissionTable command_permission_table();

}  // namespace qv::definition
