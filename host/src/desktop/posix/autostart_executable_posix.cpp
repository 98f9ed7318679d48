#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/os_error.hpp"
#include "base/utf.hpp"
#include "desktop/autostart.hpp"

namespace qv::desktop {

tl::expected<std::string, std::string> running_executable_path() {
  // readlink does not say whether it truncated, so grow until the answer leaves room to spare.
  std::string path(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return tl::unexpected(base::last_os_error_text());
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      break;
    }
    path.resize(path.size() * 2);
  }
  if (!base::is_valid_utf8(path)) path = base::utf16_to_utf8_lossy(base::utf8_to_utf16_lossy(path));
  return path;
}

}  // namespace qv::desktop
