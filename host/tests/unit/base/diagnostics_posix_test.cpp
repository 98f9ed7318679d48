#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <string_view>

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

// What a line written to fd 1 now carries: the bytes a reader of a fresh pipe gets.
std::string line_through_a_pipe(std::string_view message) {
  int fds[2];
  if (::pipe(fds) != 0) return "(no pipe)";
  {
    StdoutRedirect redirect;
    ::dup2(fds[1], STDOUT_FILENO);
    qv::base::write_line(qv::base::Stream::out, message);
  }
  ::close(fds[1]);
  char buffer[256] = {};
  const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
  ::close(fds[0]);
  return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0u);
}

TEST(Diagnostics, OneWholePrefixedLine) {
  EXPECT_EQ(line_through_a_pipe("Immediate start, showing window"), "[Qorvelan] Immediate start, showing window\n");
}

// A line that cannot be written is dropped without a trace, and the next line to a working stream
// arrives whole: a failed write leaves nothing behind that stops or spoils later lines.
TEST(Diagnostics, ClosedOrBrokenStreamIsIgnored) {
  {
    StdoutRedirect redirect;
    ::close(STDOUT_FILENO);
    qv::base::write_line(qv::base::Stream::out, "dropped");  // EBADF: must simply return
  }
  EXPECT_EQ(line_through_a_pipe("after a closed stream"), "[Qorvelan] after a closed stream\n");

  {
    StdoutRedirect redirect;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[1]);
    ::close(fds[0]);  // the reader went away: EPIPE (SIGPIPE is ignored by the program; ignore it here too)
    auto* previous = ::signal(SIGPIPE, SIG_IGN);
    qv::base::write_line(qv::base::Stream::out, "dropped too");
    ::signal(SIGPIPE, previous);
  }
  EXPECT_EQ(line_through_a_pipe("after the reader went away"), "[Qorvelan] after the reader went away\n");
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
