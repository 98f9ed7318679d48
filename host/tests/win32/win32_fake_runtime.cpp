// Test-only stand-in for the web view runtime: built as a DLL that the tests place where the program
// looks for the runtime (as WebView2Loader.dll beside the executable, or as the runtime client DLL of
// a folder registered for the user). It writes what the program handed it to the JSON file named by
// QV_FAKE_RUNTIME_RECORD, then fails the environment's creation the way a real runtime reports
// errors: through the completion handler, later, from the message loop.
//
// QV_FAKE_RUNTIME_MODE=absent makes the loader's version query say that no runtime is installed.

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/utf.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"

namespace {

namespace wv = qv::framework::win32::webview2;

// What the completion handler receives: an error any runtime could report.
constexpr HRESULT kCreationFailure = E_ACCESSDENIED;

std::string environment_variable(const wchar_t* name) {
  wchar_t value[1024] = {};
  const DWORD length = ::GetEnvironmentVariableW(name, value, 1024);
  return length == 0 || length >= 1024 ? std::string() : qv::base::utf16_to_utf8_lossy(value);
}

nlohmann::json text_or_null(PCWSTR text) {
  return text == nullptr ? nlohmann::json() : nlohmann::json(qv::base::utf16_to_utf8_lossy(text));
}

nlohmann::json read_string(wv::ICoreWebView2EnvironmentOptions* options,
                           HRESULT (STDMETHODCALLTYPE wv::ICoreWebView2EnvironmentOptions::*getter)(LPWSTR*)) {
  LPWSTR value = nullptr;
  if (FAILED((options->*getter)(&value))) return "<getter failed>";
  nlohmann::json result = text_or_null(value);
  ::CoTaskMemFree(value);
  return result;
}

nlohmann::json describe_options(IUnknown* unknown) {
  if (unknown == nullptr) return nullptr;
  nlohmann::json out;
  static constexpr GUID options_iid = wv::ICoreWebView2EnvironmentOptions::kIid;
  static constexpr GUID options6_iid = wv::ICoreWebView2EnvironmentOptions6::kIid;
  void* raw = nullptr;
  if (FAILED(unknown->QueryInterface(options_iid, &raw)) || raw == nullptr) {
    out["options_interface"] = false;
    return out;
  }
  auto* options = static_cast<wv::ICoreWebView2EnvironmentOptions*>(raw);
  out["options_interface"] = true;
  out["additional_browser_arguments"] =
      read_string(options, &wv::ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments);
  out["language"] = read_string(options, &wv::ICoreWebView2EnvironmentOptions::get_Language);
  out["target_compatible_browser_version"] =
      read_string(options, &wv::ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion);
  BOOL single_sign_on = TRUE;
  options->get_AllowSingleSignOnUsingOSPrimaryAccount(&single_sign_on);
  out["allow_single_sign_on"] = single_sign_on != FALSE;
  options->Release();

  raw = nullptr;
  if (SUCCEEDED(unknown->QueryInterface(options6_iid, &raw)) && raw != nullptr) {
    auto* options6 = static_cast<wv::ICoreWebView2EnvironmentOptions6*>(raw);
    BOOL extensions = TRUE;
    options6->get_AreBrowserExtensionsEnabled(&extensions);
    out["browser_extensions"] = extensions != FALSE;
    options6->Release();
  } else {
    out["browser_extensions"] = "<no options6 interface>";
  }
  return out;
}

void record(const nlohmann::json& what) {
  const std::string path = environment_variable(L"QV_FAKE_RUNTIME_RECORD");
  if (path.empty()) return;
  std::ofstream(std::filesystem::path(qv::base::utf8_to_utf16_lossy(path))) << what.dump(2) << '\n';
}

wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* g_pending = nullptr;

// A thread timer: its message is dispatched by whatever loop the program runs meanwhile.
void CALLBACK complete_later(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  if (auto* handler = std::exchange(g_pending, nullptr)) {
    handler->Invoke(kCreationFailure, nullptr);
    handler->Release();
  }
}

HRESULT start_creation(wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (handler == nullptr) return E_POINTER;
  handler->AddRef();
  g_pending = handler;
  ::SetTimer(nullptr, 0, 50, &complete_later);
  return S_OK;
}

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT STDMETHODCALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* version) {
  if (version == nullptr) return E_POINTER;
  *version = nullptr;
  if (environment_variable(L"QV_FAKE_RUNTIME_MODE") == "absent") return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  static const wchar_t kVersion[] = L"137.0.3296.44";
  *version = static_cast<LPWSTR>(::CoTaskMemAlloc(sizeof kVersion));
  if (*version == nullptr) return E_OUTOFMEMORY;
  ::memcpy(*version, kVersion, sizeof kVersion);
  return S_OK;
}

__declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, wv::ICoreWebView2EnvironmentOptions* options,
    wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  record({{"entry", "CreateCoreWebView2EnvironmentWithOptions"},
          {"browser_folder", text_or_null(browser_folder)},
          {"user_data_folder", text_or_null(user_data_folder)},
          {"options", describe_options(options)}});
  return start_creation(handler);
}

__declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool first, wv::RuntimeKind kind, PCWSTR user_data_folder, IUnknown* options,
    wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  record({{"entry", "CreateWebViewEnvironmentWithOptionsInternal"},
          {"first", first},
          {"runtime_kind", static_cast<int>(kind)},
          {"user_data_folder", text_or_null(user_data_folder)},
          {"options", describe_options(options)}});
  return start_creation(handler);
}

}  // extern "C"
