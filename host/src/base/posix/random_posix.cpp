#include <sys/random.h>

#include <cerrno>

#include "base/os_error.hpp"
#include "base/random.hpp"

namespace qv::base {

tl::expected<void, std::string> fill_random(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    // Blocks only until the kernel pool is first initialised; short reads and signals are retried.
    const ssize_t got = ::getrandom(out.data() + done, out.size() - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(last_os_error_text());
    }
    done += static_cast<std::size_t>(got);
  }
  return {};
}

}  // namespace qv::base
