#pragma once
// The system's text for a failure code the runtime reports.

#include <windows.h>

#include <string>

#include "base/os_error.hpp"

namespace qv::framework::win32::webview {

// A code that wraps a Windows error is reported as that error, so its number reads as the system's.
inline std::string hresult_text(HRESULT result) {
  if (HRESULT_FACILITY(result) == FACILITY_WIN32) return base::os_error_text(HRESULT_CODE(result));
  return base::os_error_text(static_cast<long>(result));
}

}  // namespace qv::framework::win32::webview
