#include "framework/gtk/gtk_engine_space.hpp"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/os_error.hpp"

namespace qv::framework::gtk {

namespace {

// One page: what the smallest file takes on the tmpfs the runtime folder usually is.
constexpr std::size_t kProbeBytes = 4096;

bool means_full(int error) { return error == ENOSPC || error == EDQUOT; }

}  // namespace

tl::expected<void, std::string> check_engine_space() {
  // The folder the engine itself uses for its sandbox files.
  const std::string folder = g_get_user_runtime_dir();
  std::string name = folder + "/.qorvelan-space-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    if (!means_full(errno)) return {};
    return tl::unexpected("no space left in " + folder + ": " + base::last_os_error_text());
  }
  const std::vector<char> page(kProbeBytes, '\0');
  const ssize_t written = write(fd, page.data(), page.size());
  const int error = errno;
  close(fd);
  unlink(name.c_str());
  if (written < 0 && means_full(error)) {
    return tl::unexpected("no space left in " + folder + ": " + base::os_error_text(error));
  }
  return {};
}

}  // namespace qv::framework::gtk
