#pragma once
// Strings the runtime hands out: allocated with CoTaskMemAlloc, owned by the caller, UTF-16.

#include <windows.h>

#include <string>

#include "base/utf.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"

namespace qv::framework::win32::webview {

// The text as UTF-8 (empty for null); frees it.
inline std::string take_string(LPWSTR text) {
  std::string result = text != nullptr ? base::utf16_to_utf8_lossy(text) : std::string();
  ::CoTaskMemFree(text);
  return result;
}

// The address of the web view's document; empty when there is none or it cannot be read.
inline std::string page_address(webview2::ICoreWebView2* view) {
  LPWSTR source = nullptr;
  return view != nullptr && SUCCEEDED(view->get_Source(&source)) ? take_string(source) : std::string();
}

}  // namespace qv::framework::win32::webview
