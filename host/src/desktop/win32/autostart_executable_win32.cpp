#include <windows.h>

#include <string>

#include "base/os_error.hpp"
#include "base/utf.hpp"
#include "desktop/autostart.hpp"

namespace qv::desktop {

tl::expected<std::string, std::string> running_executable_path() {
  // A full buffer means the path may have been cut short; long paths exceed MAX_PATH.
  constexpr DWORD kLargestPath = 32768;
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return tl::unexpected(base::last_os_error_text());
    if (length < path.size()) {
      path.resize(length);
      return base::utf16_to_utf8_lossy(path);
    }
    if (path.size() >= kLargestPath) return tl::unexpected(base::os_error_text(ERROR_INSUFFICIENT_BUFFER));
    path.resize(path.size() * 2);
  }
}

}  // namespace qv::desktop
