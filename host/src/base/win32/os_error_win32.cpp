/*
 * Looks up the system's text for a Windows error code, converts it to UTF-8 and leaves the final
 * form to format_os_error.
 */
#include <windows.h>

#include "base/os_error.hpp"
#include "base/utf.hpp"

namespace qv::base {

std::string os_error_text(long code) {
  wchar_t* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call allocates the text and stores its address through
  // the cast pointer, hence LocalFree below.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message;
  if (length != 0 && buffer != nullptr) {
    message = utf16_to_utf8_lossy(std::wstring_view(buffer, length));
  }
  if (buffer != nullptr) ::LocalFree(buffer);
  return format_os_error(message, code);
}

std::string last_os_error_text() { return os_error_text(static_cast<long>(::GetLastError())); }

}  // namespace qv::base
