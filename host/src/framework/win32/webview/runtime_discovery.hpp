#pragma once
// Finding the installed web view runtime: a loader DLL shipped beside the executable wins; otherwise
// the runtime registered for the whole machine, then the one registered for the current user.

#include <optional>
#include <string>
#include <string_view>

#include "framework/win32/native_library.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"

namespace qv::framework::win32::webview {

// A runtime that can create environments. Keep it alive as long as anything it created.
struct Runtime {
  NativeLibrary library;
  // Exactly one of the two is set: the loader's export or the runtime client's own entry point.
  webview2::CreateEnvironmentWithOptions create_with_loader = nullptr;
  webview2::CreateEnvironmentInternal create_with_client = nullptr;
  std::wstring description;  // where it was found, for diagnostics
};

// nullopt: no usable runtime for this user.
[[nodiscard]] std::optional<Runtime> find_runtime();

// The registry key, under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER (32-bit view), whose value
// kRuntimeFolderValue names the installed runtime's folder.
inline constexpr wchar_t kRuntimeClientStateKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
inline constexpr wchar_t kRuntimeFolderValue[] = L"EBWebView";

// The runtime folder's last path component is its version.
[[nodiscard]] std::wstring_view version_of_runtime_folder(std::wstring_view folder);

// The runtime client DLL for this processor inside a runtime folder.
[[nodiscard]] std::wstring runtime_client_path(std::wstring_view folder);

}  // namespace qv::framework::win32::webview
