/*
 * Builds the reference-counted object from which the runtime reads the environment's settings. The
 * settings move in once at construction, and getters and setters then work on that single copy.
 * Strings cross the interface as copies in both directions, through copy_out and copy_in, so
 * neither side holds a pointer into the other's memory. One reference count serves both
 * interfaces, so the object lives until the last reference through either is released.
 */
#include "framework/win32/webview/environment_options.hpp"

#include <windows.h>

#include <atomic>
#include <cstring>

namespace qv::framework::win32::webview {

namespace {

using webview2::ICoreWebView2EnvironmentOptions;
using webview2::ICoreWebView2EnvironmentOptions6;

// The block comes from the COM task allocator because the receiver frees it with CoTaskMemFree.
// The size includes the terminator: a five-character value takes (5 + 1) * 2 = 12 bytes, and an
// empty one still gets its own block.
HRESULT copy_out(const std::wstring& value, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  const std::size_t bytes = (value.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
  if (*out == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*out, value.c_str(), bytes);
  return S_OK;
}

// A null value is stored as an empty string. The assignment may allocate, and an exception must
// not cross the COM boundary, so it becomes a failure code.
HRESULT copy_in(LPCWSTR value, std::wstring& field) {
  try {
    field = value != nullptr ? value : L"";
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT copy_out(bool value, BOOL* out) {
  if (out == nullptr) return E_POINTER;
  *out = value ? TRUE : FALSE;
  return S_OK;
}

// The runtime reads the options through these getters; later option interfaces it asks for and does
// not get keep their defaults.
class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions, public ICoreWebView2EnvironmentOptions6 {
 public:
  explicit EnvironmentOptions(EnvironmentSettings settings) : settings_(std::move(settings)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    static constexpr GUID options = com::iid_of<ICoreWebView2EnvironmentOptions>;
    static constexpr GUID options6 = com::iid_of<ICoreWebView2EnvironmentOptions6>;
    // Each base carries its own IUnknown, so a cast has to choose one. IUnknown is answered
    // through the first base every time, since COM compares those pointers to tell whether two
    // interfaces belong to the same object.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, options)) {
      *object = static_cast<ICoreWebView2EnvironmentOptions*>(this);
    } else if (IsEqualGUID(iid, options6)) {
      *object = static_cast<ICoreWebView2EnvironmentOptions6*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the member is gone after the delete.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return copy_out(settings_.additional_browser_arguments, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    return copy_in(value, settings_.additional_browser_arguments);
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return copy_out(settings_.language, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return copy_in(value, settings_.language); }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return copy_out(settings_.target_compatible_browser_version, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    return copy_in(value, settings_.target_compatible_browser_version);
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    return copy_out(settings_.allow_single_sign_on, allow);
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    // BOOL is an integer, so any nonzero value counts as true: a 2 put here is read back as TRUE,
    // which is 1.
    settings_.allow_single_sign_on = allow != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* value) override {
    return copy_out(settings_.browser_extensions, value);
  }
  HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL value) override {
    settings_.browser_extensions = value != FALSE;
    return S_OK;
  }

 private:
  // Private, so that code outside the class cannot delete the object past its count; Release does
  // it.
  ~EnvironmentOptions() = default;

  EnvironmentSettings settings_;
  std::atomic<ULONG> references_{1};
};

}  // namespace

com::ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(EnvironmentSettings settings) {
  return com::ComPtr<ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions(std::move(settings)));
}

}  // namespace qv::framework::win32::webview
