/*
 * Turns a page's JSON arguments into calls to open_external and reveal_in_folder. Each command
 * function first reads its arguments through shared helpers, then runs its own check, and hands
 * anything to the system only once both succeed. Opening a URL is checked against a scope of
 * allowed and denied patterns built from the permission table, the shell command against a fixed
 * regular expression, and revealing splits the paths by parent folder. Failures travel back as
 * error text and success is a JSON null. The path helpers take the path style as a parameter, so
 * they work on text alone and never touch the disk.
 */
#include "desktop/opener.hpp"

#include <algorithm>
#include <regex>

#include "framework/commands/command_args.hpp"
#include "desktop/open_external.hpp"

namespace qv::desktop {

namespace {

using framework::invalid_args;
using framework::missing_key;

// Names a value's type for the "invalid type" errors. Booleans and numbers also show their value,
// so a 5 sent where text belongs reads "integer `5`"; strings, lists and objects are named without
// their content.
std::string json_kind(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string: return "string";
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

// Looks up one argument. A missing key, an explicit null and arguments that are not an object all
// count as absent: an error when required, otherwise a null pointer. The pointer refers into
// `args`, so `args` must outlive it.
tl::expected<const nlohmann::json*, std::string> member(const nlohmann::json& args, std::string_view command,
                                                        std::string_view key, bool required) {
  if (args.is_object()) {
    auto found = args.find(key);
    if (found != args.end() && !found->is_null()) return &*found;
  }
  if (!required) return nullptr;
  return tl::unexpected(missing_key(command, key));
}

tl::expected<std::string, std::string> required_string(const nlohmann::json& args, std::string_view command,
                                                       std::string_view key) {
  auto value = member(args, command, key, true);
  if (!value) return tl::unexpected(value.error());
  if (!(*value)->is_string()) {
    return tl::unexpected(invalid_args(command, key, "invalid type: " + json_kind(**value) + ", expected a string"));
  }
  return (*value)->get<std::string>();
}

// Keeps three outcomes apart: an error for a wrong type, an empty optional for an absent or null
// argument, and the text itself, which may be empty.
tl::expected<std::optional<std::string>, std::string> optional_string(const nlohmann::json& args,
                                                                      std::string_view command, std::string_view key) {
  auto value = member(args, command, key, false);
  if (!value) return tl::unexpected(value.error());
  if (*value == nullptr) return std::optional<std::string>();
  if (!(*value)->is_string()) {
    return tl::unexpected(invalid_args(command, key, "invalid type: " + json_kind(**value) + ", expected a string"));
  }
  return std::optional<std::string>((*value)->get<std::string>());
}

// With no condition the entry matches only calls that name no program. A text condition needs the
// same name, compared exactly. A flag of true matches with or without a program, and false makes
// the entry match nothing, whichever list it stands in.
bool program_condition_admits(const ProgramCondition& condition, std::optional<std::string_view> program) {
  if (std::holds_alternative<std::monostate>(condition)) return !program.has_value();
  if (const auto* name = std::get_if<std::string>(&condition)) return program.has_value() && *program == *name;
  return std::get<AnyProgram>(condition).allowed;
}

bool scope_list_matches(const std::vector<UrlScopeEntry>& entries, std::string_view url,
                        std::optional<std::string_view> program) {
  return std::any_of(entries.begin(), entries.end(), [&](const UrlScopeEntry& entry) {
    return star_match(entry.url_pattern, url) && program_condition_admits(entry.program, program);
  });
}

// One malformed entry fails the whole list, so a scope is never built from only part of its
// entries.
tl::expected<std::vector<UrlScopeEntry>, std::string> scope_entries(const nlohmann::json& list) {
  std::vector<UrlScopeEntry> entries;
  // A null list counts as empty, not as an error.
  if (list.is_null()) return entries;
  if (!list.is_array()) return tl::unexpected(std::string("scope entries must be a list"));
  for (const auto& item : list) {
    if (!item.is_object() || !item.contains("url") || !item["url"].is_string()) {
      return tl::unexpected("scope entry without a text `url`: " + item.dump());
    }
    // Without a `program` key the condition stays monostate, which admits only calls that name no
    // program. An explicit null is not the same as a missing key here: it ends in the error below.
    UrlScopeEntry entry{item["url"].get<std::string>(), std::monostate{}};
    if (auto program = item.find("program"); program != item.end()) {
      if (program->is_string()) {
        entry.program = program->get<std::string>();
      } else if (program->is_boolean()) {
        entry.program = AnyProgram{program->get<bool>()};
      } else {
        return tl::unexpected("scope entry with a `program` that is neither text nor true/false: " + item.dump());
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool is_separator(char c, PathStyle style) { return c == '/' || (style == PathStyle::windows && c == '\\'); }

// Length of the root that starts `path` ("/", "C:\", "\\server\share\"), 0 when it has none.
std::size_t root_length(std::string_view path, PathStyle style) {
  if (style == PathStyle::posix) return path.starts_with('/') ? 1 : 0;
  // Tested before the single-separator case at the end, which would otherwise take the first
  // character of a UNC path for its whole root.
  if (path.size() >= 2 && is_separator(path[0], style) && is_separator(path[1], style)) {
    // UNC: \\server\share\ is the root.
    std::size_t separators = 0;
    for (std::size_t i = 2; i < path.size(); ++i) {
      // For "\\srv\share\f" the second separator after the prefix is at index 11, so the root is
      // 12 characters long.
      if (is_separator(path[i], style) && ++separators == 2) return i + 1;
    }
    // A UNC path without that second separator is all root, so it has no parent.
    return path.size();
  }
  // "C:\x" has a root of 3; "C:x", relative to the drive's current folder, has a root of 2.
  if (path.size() >= 2 && path[1] == ':') return (path.size() >= 3 && is_separator(path[2], style)) ? 3 : 2;
  return is_separator(path.empty() ? '\0' : path[0], style) ? 1 : 0;
}

}  // namespace

tl::expected<UrlScope, std::string> url_scope_from_json(const nlohmann::json& allowed, const nlohmann::json& denied) {
  auto allowed_entries = scope_entries(allowed);
  if (!allowed_entries) return tl::unexpected(allowed_entries.error());
  auto denied_entries = scope_entries(denied);
  if (!denied_entries) return tl::unexpected(denied_entries.error());
  return UrlScope{std::move(*allowed_entries), std::move(*denied_entries)};
}

tl::expected<UrlScope, std::string> opener_scope(const definition::PermissionTable& table) {
  const auto scope = table.global_scopes.find("opener");
  // The empty scope has no allowed entries, so check_open_url refuses every address.
  if (scope == table.global_scopes.end()) return UrlScope{};
  return url_scope_from_json(nlohmann::json(scope->second.allowed), nlohmann::json(scope->second.denied));
}

bool star_match(std::string_view pattern, std::string_view text) {
  // Greedy match with one backtrack point: the last '*' seen.
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    // The star is tested before the literal comparison, so a '*' in the pattern stays a wildcard
    // even where the text holds a '*' too.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one more character and matching restarts behind it. With
      // "a*bc" and "abbc", 'c' fails against the second 'b', the star grows to cover the first
      // 'b', and "bc" then matches the rest.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Stars left over match the empty run; any other leftover means the text ended too early.
  return p == pattern.size();
}

tl::expected<void, std::string> check_open_url(const UrlScope& scope, std::string_view url,
                                               std::optional<std::string_view> program) {
  // A matching denied entry wins over any allowed one, whatever their order, and an address that
  // matches neither list is refused.
  const bool denied = scope_list_matches(scope.denied, url, program);
  if (!denied && scope_list_matches(scope.allowed, url, program)) return {};
  std::string text = "Not allowed to open url ";
  text.append(url);
  if (program) text.append(" with ").append(*program);
  return tl::unexpected(std::move(text));
}

bool shell_open_pattern_matches(std::string_view path) {
  static const std::regex pattern(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
  return std::regex_search(path.begin(), path.end(), pattern);
}

// Works inward from the end without ever cutting into the root: "/a/b//" gives "/a", and "/a"
// gives "/".
std::optional<std::string> parent_folder(std::string_view path, PathStyle style) {
  const std::size_t root = root_length(path, style);
  std::size_t end = path.size();
  while (end > root && is_separator(path[end - 1], style)) --end;
  if (end <= root) return std::nullopt;  // the root itself, or nothing
  std::size_t cut = end;
  while (cut > root && !is_separator(path[cut - 1], style)) --cut;
  // Reached only when the path has no root and no separator before its last name; "a/b" still
  // yields "a".
  if (cut == 0) return std::nullopt;  // a bare name
  std::size_t folder_end = cut;
  while (folder_end > root && is_separator(path[folder_end - 1], style)) --folder_end;
  return std::string(path.substr(0, folder_end));
}

tl::expected<std::vector<FolderItems>, std::string> group_by_folder(const std::vector<std::string>& paths,
                                                                    PathStyle style) {
  std::vector<FolderItems> groups;
  for (const auto& path : paths) {
    auto folder = parent_folder(path, style);
    if (!folder) return tl::unexpected("Path doesn't have a parent: " + path);
    // Folders are compared as text, so two spellings of the same folder form separate groups.
    auto group = std::find_if(groups.begin(), groups.end(), [&](const FolderItems& g) { return g.folder == *folder; });
    if (group == groups.end()) {
      groups.push_back({std::move(*folder), {path}});
    } else {
      group->items.push_back(path);
    }
  }
  return groups;
}

tl::expected<nlohmann::json, std::string> opener_open_url(const nlohmann::json& args, const UrlScope& scope) {
  constexpr std::string_view command = "open_url";
  auto url = required_string(args, command, "url");
  if (!url) return tl::unexpected(url.error());
  auto program = optional_string(args, command, "with");
  if (!program) return tl::unexpected(program.error());
  // A view into `program`, which must stay alive until open_external returns.
  const std::optional<std::string_view> program_view =
      *program ? std::optional<std::string_view>(**program) : std::nullopt;
  // Must come before the hand-off, with the same address and program that are then opened.
  if (auto allowed = check_open_url(scope, *url, program_view); !allowed) return tl::unexpected(allowed.error());
  if (auto opened = open_external(*url, program_view); !opened) return tl::unexpected(opened.error());
  return nullptr;
}

tl::expected<nlohmann::json, std::string> opener_reveal_item_in_dir(const nlohmann::json& args) {
  constexpr std::string_view command = "reveal_item_in_dir";
  auto list = member(args, command, "paths", true);
  if (!list) return tl::unexpected(list.error());
  if (!(*list)->is_array()) {
    return tl::unexpected(invalid_args(command, "paths", "invalid type: " + json_kind(**list) + ", expected a sequence"));
  }
  std::vector<std::string> paths;
  for (const auto& item : **list) {
    if (!item.is_string()) {
      return tl::unexpected(invalid_args(command, "paths", "invalid type: " + json_kind(item) + ", expected a string"));
    }
    paths.push_back(item.get<std::string>());
  }
  // Grouping finishes before anything is shown, so one path without a parent fails the whole
  // request with no folder opened.
  auto groups = group_by_folder(paths, native_path_style());
  if (!groups) return tl::unexpected(groups.error());
  for (const auto& group : *groups) {
    // Stops at the first failure; folders already shown stay open. An empty list shows nothing and
    // succeeds.
    if (auto shown = reveal_in_folder(group.folder, group.items); !shown) return tl::unexpected(shown.error());
  }
  return nullptr;
}

tl::expected<nlohmann::json, std::string> shell_open(const nlohmann::json& args) {
  constexpr std::string_view command = "open";
  auto path = required_string(args, command, "path");
  if (!path) return tl::unexpected(path.error());
  auto program = optional_string(args, command, "with");
  if (!program) return tl::unexpected(program.error());
  // Only this pattern decides here; the URL scope that opener_open_url uses is not consulted.
  if (!shell_open_pattern_matches(*path)) {
    return tl::unexpected("Not allowed to open path " + *path);
  }
  const std::optional<std::string_view> program_view =
      *program ? std::optional<std::string_view>(**program) : std::nullopt;
  if (auto opened = open_external(*path, program_view); !opened) return tl::unexpected(opened.error());
  return nullptr;
}

}  // namespace qv::desktop
