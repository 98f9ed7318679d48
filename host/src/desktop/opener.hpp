#pragma once
// The page commands that end in the hand-off: "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir"
// and "plugin:shell|open". Each takes the command's JSON argument object and answers a JSON reply or the
// error text the page receives; who may call them is decided before they run.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "definition/permissions.hpp"
#include "desktop/open_external.hpp"

namespace qv::desktop {

// Which programs an entry admits: none named (the default), exactly this one, or any/none by flag.
struct AnyProgram {
  bool allowed;
};
using ProgramCondition = std::variant<std::monostate, std::string, AnyProgram>;

struct UrlScopeEntry {
  std::string url_pattern;  // '*' stands for any run of characters
  ProgramCondition program;
};

struct UrlScope {
  std::vector<UrlScopeEntry> allowed;
  std::vector<UrlScopeEntry> denied;
};

// Reads entries as the permission table keeps them: objects with `url` and an optional `program`
// (text, or true/false). Error: an entry of another shape.
[[nodiscard]] tl::expected<UrlScope, std::string> url_scope_from_json(const nlohmann::json& allowed,
                                                                      const nlohmann::json& denied);

// The opener's URL scope as the permission table holds it; no entry means nothing may be opened.
// Error: an entry of another shape.
[[nodiscard]] tl::expected<UrlScope, std::string> opener_scope(const definition::PermissionTable& table);

// Whole-text match; '*' matches any run of characters, every other character itself ('?' and '[' too,
// as addresses carry them literally; the label globs of the permission check are framework::glob_match).
[[nodiscard]] bool star_match(std::string_view pattern, std::string_view text);

// Error: "Not allowed to open url <url>[ with <program>]".
[[nodiscard]] tl::expected<void, std::string> check_open_url(const UrlScope& scope, std::string_view url,
                                                             std::optional<std::string_view> program);

// The shell plug-in's open pattern: ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+
[[nodiscard]] bool shell_open_pattern_matches(std::string_view path);

// The folder holding `path`, or nothing for a root or a bare name. Trailing separators are ignored.
[[nodiscard]] std::optional<std::string> parent_folder(std::string_view path, PathStyle style);

struct FolderItems {
  std::string folder;
  std::vector<std::string> items;
};

// Groups the paths by parent folder, folders in order of first appearance.
// Error: "Path doesn't have a parent: <path>".
[[nodiscard]] tl::expected<std::vector<FolderItems>, std::string> group_by_folder(
    const std::vector<std::string>& paths, PathStyle style);

// "plugin:opener|open_url": { url, with? } -> null.
[[nodiscard]] tl::expected<nlohmann::json, std::string> opener_open_url(const nlohmann::json& args,
                                                                        const UrlScope& scope);
// "plugin:opener|reveal_item_in_dir": { paths } -> null.
[[nodiscard]] tl::expected<nlohmann::json, std::string> opener_reveal_item_in_dir(const nlohmann::json& args);
// "plugin:shell|open": { path, with? } -> null.
[[nodiscard]] tl::expected<nlohmann::json, std::string> shell_open(const nlohmann::json& args);

}  // namespace qv::desktop
