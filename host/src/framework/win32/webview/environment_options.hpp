#pragma once
// The options the web view environment is created with, and the COM object that hands them to the
// runtime.

#include <cstdint>
#include <optional>
#include <string>

#include "framework/win32/webview/com_ptr.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"

namespace qv::framework::win32::webview {

struct ProxyAddress {
  enum class Kind { http, socks5 };
  Kind kind = Kind::http;
  std::string host;
  std::uint16_t port = 0;
};

// The runtime's mini menus, PDF mini menus and reputation checks are off; autoplay without a user
// gesture when `autoplay`; the proxy when a window names one.
[[nodiscard]] std::string compose_browser_arguments(bool autoplay, const std::optional<ProxyAddress>& proxy);

// The runtime version this program is written against.
inline constexpr wchar_t kTargetCompatibleBrowserVersion[] = L"137.0.3296.44";

// The user's default user-interface language as a locale name, neutral names allowed ("uz", "en-US");
// empty when the system has no name for it, which leaves the runtime's own choice.
[[nodiscard]] std::wstring user_interface_language();

struct EnvironmentSettings {
  std::wstring additional_browser_arguments;
  std::wstring language;
  std::wstring target_compatible_browser_version = kTargetCompatibleBrowserVersion;
  bool allow_single_sign_on = false;
  bool browser_extensions = false;
};

[[nodiscard]] com::ComPtr<webview2::ICoreWebView2EnvironmentOptions> make_environment_options(
    EnvironmentSettings settings);

}  // namespace qv::framework::win32::webview
