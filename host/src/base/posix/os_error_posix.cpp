#include <cerrno>
#include <cstring>

#include "base/os_error.hpp"

namespace qv::base {

std::string os_error_text(long code) {
  char buffer[256] = {};
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* message = ::strerror_r(static_cast<int>(code), buffer, sizeof buffer);
  return format_os_error(message != nullptr ? message : "Unknown error", code);
}

std::string last_os_error_text() { return os_error_text(errno); }

}  // namespace qv::base
