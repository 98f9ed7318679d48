#pragma once
// The options the web view environment is created with, and the COM object that hands them to the
// runtime.

#include <cstdint>
#include <optional>
#include <string>

#include "framework/win32/webview/com_ptr.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"

namespace qv::framework::win32::webview {

// The runtime version this program is written against.
inline constexpr wchar_t kTargetCompatibleBrowserVersion[] = L"137.0.3296.44";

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
