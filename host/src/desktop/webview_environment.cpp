/*
 * Turns settings and environment values, passed in as arguments, into engine arguments, profile
 * folders and locale names. Nothing here reads the environment or touches the disk, so results
 * depend on the inputs alone. Folder lookup validates each base first, then joins paths through
 * data_folder_path.
 */
#include "desktop/webview_environment.hpp"

#include <cctype>

namespace qv::desktop {

namespace {

constexpr std::string_view kFixedArguments = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
// The leading space separates this from the fixed arguments, as browser_arguments appends it
// directly.
constexpr std::string_view kAutoplayArgument = " --autoplay-policy=no-user-gesture-required";
constexpr std::string_view kFallbackLocale = "en-US";

bool is_absolute_posix(std::optional<std::string_view> path) { return path && !path->empty() && path->front() == '/'; }

// Empty text fails, so callers need no separate check for a missing language or territory. The
// cast keeps bytes above 127 from reaching the ctype test as negative values, which would be
// undefined.
bool all_of(std::string_view text, int (*test)(int)) {
  if (text.empty()) return false;
  for (char c : text) {
    if (test(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

}  // namespace

std::string browser_arguments(const BrowserArgumentOptions& options) {
  std::string arguments(kFixedArguments);
  if (options.autoplay) arguments += kAutoplayArgument;
  if (options.proxy) {
    arguments += options.proxy->kind == ProxyKind::socks5 ? " --proxy-server=socks5://" : " --proxy-server=http://";
    arguments += options.proxy->host;
    arguments += ':';
    arguments += std::to_string(options.proxy->port);
  }
  return arguments;
}

std::string data_folder_path(std::string_view base, std::string_view identifier, char separator) {
  std::string path(base);
  // The empty test must come first, since back() on an empty string is undefined. An empty base
  // gives separator + identifier.
  if (path.empty() || path.back() != separator) path += separator;
  path += identifier;
  return path;
}

tl::expected<ProfileFolders, std::string> xdg_profile_folders(std::optional<std::string_view> xdg_data_home,
                                                             std::optional<std::string_view> xdg_cache_home,
                                                             std::optional<std::string_view> home,
                                                             std::string_view identifier) {
  // A relative XDG folder value counts as unset, so the default folder is used.
  const bool data_set = is_absolute_posix(xdg_data_home);
  const bool cache_set = is_absolute_posix(xdg_cache_home);
  // Home matters only if a base is missing: with both XDG values absolute, even an unknown home
  // succeeds. Past this check, dereferencing `home` below is valid wherever it happens.
  if ((!data_set || !cache_set) && !is_absolute_posix(home)) {
    return tl::unexpected(std::string("cannot find the user's data folder: no home folder is known"));
  }
  const std::string data_base = data_set ? std::string(*xdg_data_home) : data_folder_path(*home, ".local/share", '/');
  const std::string cache_base = cache_set ? std::string(*xdg_cache_home) : data_folder_path(*home, ".cache", '/');
  // With data "/d", no cache value, home "/home/u" and identifier "app", this gives "/d/app" and
  // "/home/u/.cache/app".
  return ProfileFolders{.data = data_folder_path(data_base, identifier, '/'),
                        .cache = data_folder_path(cache_base, identifier, '/')};
}

std::string locale_name_from_posix(std::string_view posix_locale) {
  // language[_territory][.codeset][@modifier]
  std::string_view rest = posix_locale.substr(0, posix_locale.find_first_of(".@"));
  const std::size_t underscore = rest.find('_');
  // Without an underscore the count is npos, so the whole rest is the language.
  const std::string_view language = rest.substr(0, underscore);
  const std::string_view territory = underscore == std::string_view::npos ? std::string_view{} : rest.substr(underscore + 1);
  if (language == "C" || language == "POSIX" || !all_of(language, &isalpha) || language.size() > 8) {
    return std::string(kFallbackLocale);
  }
  std::string name;
  for (char c : language) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A territory that is empty or has other characters is dropped, leaving the language alone:
  // "de_" gives "de". Digits pass, so "es_419" gives "es-419", and "PT_br.UTF-8" gives "pt-BR".
  if (all_of(territory, &isalnum)) {
    name += '-';
    for (char c : territory) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

}  // namespace qv::desktop
