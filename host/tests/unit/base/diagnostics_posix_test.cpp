#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "base/diagnostics.hpp"

namespace {

// Points fd 1 at a pipe (or at nothing) for the test's length.
class StdoutRedirect {
 public:
  StdoutRedirect() : saved_(::dup(STDOUT_FILENO)) {}
  ~StdoutRedirect() {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
  StdoutRedirect(const StdoutRedirect&) = delete;
  StdoutRedirect& operator=(const StdoutRedirect&) = delete;

 private:
  int saved_;
};

TEST(Diagnostics, OneWholePrefixedLine) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    StdoutRedirect redirect;
    ::dup2(fds[1], STDOUT_FILENO);
    qv::base::write_line(qv::base::Stream::out, "Immediate start, showing window");
  }
  ::close(fds[1]);
  char buffer[256] = {};
  const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
  ::close(fds[0]);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0u),
            "[Qorvelan] Immediate start, showing window\n");
}

TEST(Diagnostics, ClosedOrBrokenStreamIsIgnored) {
  StdoutRedirect redirect;
  ::close(STDOUT_FILENO);
  qv::base::write_line(qv::base::Stream::out, "dropped");  // EBADF: must simply return

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::dup2(fds[1], STDOUT_FILENO);
  ::close(fds[1]);
  ::close(fds[0]);  // no reader: EPIPE (SIGPIPE is ignored by the program; ignore it here too)
  auto* previous = ::signal(SIGPIPE, SIG_IGN);
  qv::base::write_line(qv::base::Stream::out, "dropped too");
  ::signal(SIGPIPE, previous);
  SUCCEED();
}

}  // namespace

namespace {

TEST(Diagnostics, ClosedStreamIsReservedForTheNullDevice) {
  StdoutRedirect redirect;
  ::close(STDOUT_FILENO);
  qv::base::reserve_standard_streams();
  char target[64] = {};
  const ssize_t n = ::readlink("/proc/self/fd/1", target, sizeof target - 1);
  ASSERT_GT(n, 0) << "fd 1 must be open again";
  EXPECT_STREQ(target, "/dev/null");
  // A file opened now must not land on fd 1.
  const int fd = ::open("/proc/self/cmdline", O_RDONLY);
  EXPECT_GT(fd, STDERR_FILENO);
  ::close(fd);
}

}  // namespace
