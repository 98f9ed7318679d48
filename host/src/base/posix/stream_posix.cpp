#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "base/diagnostics.hpp"

namespace qv::base {

void reserve_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0) return;
    if (null_fd != fd) {
      ::dup2(null_fd, fd);  // dup2 clears close-on-exec on the copy, as for a normal stream
      ::close(null_fd);
    } else {
      ::fcntl(fd, F_SETFD, 0);
    }
  }
}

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
