/*
 * Feeds the process environment into the pure helpers that choose profile folders and a locale
 * name. The user database is consulted only when HOME is unset or empty.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "desktop/webview_environment.hpp"

namespace qv::desktop {

namespace {

// The view points into the environment itself, so it must not outlive a change to that variable.
std::optional<std::string_view> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

// $HOME, else the home folder in the user database.
std::optional<std::string> home_folder() {
  if (auto home = environment("HOME"); home && !home->empty()) return std::string(*home);
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no limit to suggest; 16384 bytes then serve instead.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384u);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry yields 0 with a null `found`, so both are checked.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  // pw_dir points into `buffer`, hence the copy.
  return std::string(found->pw_dir);
}

}  // namespace

tl::expected<ProfileFolders, std::string> profile_folders_from_environment(std::string_view identifier) {
  const std::optional<std::string> home = home_folder();
  return xdg_profile_folders(environment("XDG_DATA_HOME"), environment("XDG_CACHE_HOME"),
                             home ? std::optional<std::string_view>(*home) : std::nullopt, identifier);
}

std::string user_ui_locale_name() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto value = environment(name); value && !value->empty()) return locale_name_from_posix(*value);
  }
  return locale_name_from_posix("");
}

}  // namespace qv::desktop
