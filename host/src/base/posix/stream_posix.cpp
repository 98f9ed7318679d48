#include <cerrno>

#include <unistd.h>

#include "base/diagnostics.hpp"

namespace qv::base {

void write_to_stream(Stream stream, std::string_view bytes) {
  const int fd = stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // closed, broken pipe, full disk: the line is dropped
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace qv::base
