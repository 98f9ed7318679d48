/*
 * Finds a runtime and returns its loaded library together with one entry point for creating
 * environments. The loader beside the executable is asked first; without a usable one, the folder
 * registered under each registry root is checked for its version, turned into a client DLL path
 * and loaded. The library moves into the result with the function pointer, which is valid only
 * while the DLL stays loaded.
 */
#include "framework/win32/webview/runtime_discovery.hpp"

#include <windows.h>

#include <array>

#include "base/win32/registry_key.hpp"
#include "framework/win32/webview/runtime_version.hpp"

namespace qv::framework::win32::webview {

namespace {

using base::win32::RegistryKey;

#if defined(__x86_64__) || defined(_M_X64)
// Follows the architecture of this build, not of the machine, because a process can only load DLLs
// that match it: an x86 build on x64 Windows takes the x86 folder.
constexpr wchar_t kClientArchitecture[] = L"x64";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr wchar_t kClientArchitecture[] = L"arm64";
#else
constexpr wchar_t kClientArchitecture[] = L"x86";
#endif

std::wstring executable_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A length equal to the buffer size means the path was cut off, so the buffer doubles, from
    // 260 to 520 characters, and the call is repeated.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// A loader beside the executable decides on its own where the runtime is, and whether there is one.
std::optional<std::optional<Runtime>> loader_beside_executable() {
  // An empty outer optional means no usable loader, so the search goes on; a filled outer one with
  // an empty inner one means the loader found no runtime, which ends the search.
  const std::wstring folder = executable_folder();
  if (folder.empty()) return std::nullopt;
  const std::wstring path = folder + L"WebView2Loader.dll";
  if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  NativeLibrary library = NativeLibrary::load_from_path(path);
  auto create = library.symbol<webview2::CreateEnvironmentWithOptions>("CreateCoreWebView2EnvironmentWithOptions");
  if (create == nullptr) return std::nullopt;

  if (auto available =
          library.symbol<webview2::GetAvailableBrowserVersionString>("GetAvailableCoreWebView2BrowserVersionString")) {
    LPWSTR version = nullptr;
    const HRESULT result = available(nullptr, &version);
    const bool found = SUCCEEDED(result) && version != nullptr;
    if (version != nullptr) ::CoTaskMemFree(version);
    if (!found) return std::optional<Runtime>();
  }
  Runtime runtime;
  runtime.library = std::move(library);
  runtime.create_with_loader = create;
  runtime.description = path;
  return std::optional<Runtime>(std::move(runtime));
}

std::optional<Runtime> installed_runtime(HKEY root) {
  auto key = RegistryKey::open(root, kRuntimeClientStateKey, KEY_READ | KEY_WOW64_32KEY);
  if (!key) return std::nullopt;
  const std::optional<std::wstring> folder = key->string_value(kRuntimeFolderValue);
  if (!folder || folder->empty()) return std::nullopt;
  // Checked before anything is loaded: a folder ending in 137.0.3296.44 has build 3296 and passes
  // the floor of 1150, while a name that is no version parses to zeros and fails.
  if (!is_supported_runtime(parse_runtime_version(version_of_runtime_folder(*folder)))) return std::nullopt;

  const std::wstring client = runtime_client_path(*folder);
  NativeLibrary library = NativeLibrary::load_from_path(client);
  auto create = library.symbol<webview2::CreateEnvironmentInternal>("CreateWebViewEnvironmentWithOptionsInternal");
  if (create == nullptr) return std::nullopt;
  Runtime runtime;
  runtime.library = std::move(library);
  runtime.create_with_client = create;
  runtime.description = client;
  return runtime;
}

}  // namespace

// Trailing separators go first, or the last component would come out empty.
std::wstring_view version_of_runtime_folder(std::wstring_view folder) {
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.remove_suffix(1);
  const std::size_t slash = folder.find_last_of(L"\\/");
  return slash == std::wstring_view::npos ? folder : folder.substr(slash + 1);
}

std::wstring runtime_client_path(std::wstring_view folder) {
  std::wstring path(folder);
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  path += L"EBWebView\\";
  path += kClientArchitecture;
  path += L"\\EmbeddedBrowserWebView.dll";
  return path;
}

std::optional<Runtime> find_runtime() {
  if (auto beside = loader_beside_executable()) return std::move(*beside);
  for (HKEY root : std::array{HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    if (auto runtime = installed_runtime(root)) return runtime;
  }
  return std::nullopt;
}

}  // namespace qv::framework::win32::webview
