/*
 * Sets and reads the process's application identity, converting between the program's UTF-8 and
 * the system's UTF-16 and turning failures into error values.
 */
#include "framework/win32/taskbar_identity.hpp"

#include <windows.h>

#include <shobjidl.h>

#include "base/os_error.hpp"
#include "base/utf.hpp"

namespace qv::framework::win32 {

tl::expected<void, std::string> set_taskbar_identity(std::string_view identifier) {
  const std::wstring wide = base::utf8_to_utf16_lossy(identifier);
  // The system's own limits for an application identity, checked here too: some systems take any text
  // and the taskbar then ignores it.
  if (wide.empty() || wide.size() > kMaxTaskbarIdentity || wide.find(L' ') != std::wstring::npos) {
    return tl::unexpected("cannot set the program's taskbar identity: '" + std::string(identifier) +
                          "' is no application identity (1 to 128 characters, no spaces)");
  }
  if (const HRESULT set = ::SetCurrentProcessExplicitAppUserModelID(wide.c_str()); FAILED(set)) {
    return tl::unexpected("cannot set the program's taskbar identity: " + base::os_error_text(set));
  }
  return {};
}

tl::expected<std::string, HRESULT> taskbar_identity() {
  PWSTR identifier = nullptr;
  if (const HRESULT got = ::GetCurrentProcessExplicitAppUserModelID(&identifier); FAILED(got)) {
    return tl::unexpected(got);
  }
  if (identifier == nullptr) return tl::unexpected(E_UNEXPECTED);
  // The system allocated this string and the caller must free it, so the text is copied before
  // CoTaskMemFree.
  std::string result = base::utf16_to_utf8_lossy(identifier);
  ::CoTaskMemFree(identifier);
  return result;
}

}  // namespace qv::framework::win32
