#pragma once
// What the program sets up around the web engine before a web view exists: the engine's command-line
// arguments, the folders that hold the browser profile, the user-interface language and the runtime
// version the Windows backend asks for. Everything here is pure except the functions that read the
// environment (marked).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace qv::desktop {

// The oldest system web view runtime the Windows backend declares itself compatible with.
inline constexpr std::string_view kTargetRuntimeVersion = "137.0.3296.44";

enum class ProxyKind { http, socks5 };

struct Proxy {
  ProxyKind kind = ProxyKind::http;
  std::string host;
  std::uint16_t port = 0;
};

struct BrowserArgumentOptions {
  bool autoplay = true;         // media may start without a user gesture
  std::optional<Proxy> proxy;   // the window's proxy, if it names one
};

// "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection", then
// " --autoplay-policy=no-user-gesture-required" with autoplay, then " --proxy-server=<kind>://host:port".
[[nodiscard]] std::string browser_arguments(const BrowserArgumentOptions& options);

// `base` + `separator` + `identifier`; a separator already ending `base` is not doubled.
[[nodiscard]] std::string data_folder_path(std::string_view base, std::string_view identifier, char separator);

// Where WebKitGTK keeps the profile on Linux: data (cookies, storage) and caches.
struct ProfileFolders {
  std::string data;
  std::string cache;
};

// XDG base directories: $XDG_DATA_HOME and $XDG_CACHE_HOME when set to an absolute path, else
// ~/.local/share and ~/.cache; the identifier is appended to each. Error: no usable base and no home.
[[nodiscard]] tl::expected<ProfileFolders, std::string> xdg_profile_folders(std::optional<std::string_view> xdg_data_home,
                                                                           std::optional<std::string_view> xdg_cache_home,
                                                                           std::optional<std::string_view> home,
                                                                           std::string_view identifier);

// This platform's profile folders for `identifier`. POSIX: the XDG folders above (reads the
// environment, and the user database for a missing $HOME). Windows: the local application-data
// folder + identifier, caches inside it (empty `cache`).
[[nodiscard]] tl::expected<ProfileFolders, std::string> profile_folders_from_environment(std::string_view identifier);

// A POSIX locale ("uz_UZ.UTF-8", "sr_RS@latin", "de") as a locale name ("uz-UZ", "sr-RS", "de");
// "C", "POSIX" and an empty or unreadable value give "en-US".
[[nodiscard]] std::string locale_name_from_posix(std::string_view posix_locale);

// The user's interface language as a locale name. POSIX: the first non-empty of $LC_ALL, $LC_MESSAGES
// and $LANG. Windows: the user's default UI language, neutral names allowed ("uz-Latn-UZ", "uz").
[[nodiscard]] std::string user_ui_locale_name();

}  // namespace qv::desktop
