// The log-in entry on Linux: $XDG_CONFIG_HOME/autostart/<identifier>.desktop, which session managers
// following the XDG autostart convention start at log-in.

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/os_error.hpp"
#include "definition/identity.hpp"
#include "desktop/autostart.hpp"
#include "desktop/autostart_desktop_entry.hpp"

namespace qv::desktop {

namespace {

using Failure = tl::unexpected<std::string>;

Failure os_failure(int code) { return Failure(base::os_error_text(code)); }

class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }
  // Closes now so a failing close can be reported; 0 or an errno.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

bool is_absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// Relative values of the XDG variables are to be ignored, like unset ones.
tl::expected<std::string, std::string> config_home() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); is_absolute(xdg)) return std::string(xdg);
  if (const char* home = std::getenv("HOME"); is_absolute(home)) return std::string(home) + "/.config";
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
  if (found == nullptr || !is_absolute(entry.pw_dir)) return os_failure(error != 0 ? error : ENOENT);
  return std::string(entry.pw_dir) + "/.config";
}

tl::expected<std::string, std::string> autostart_folder() {
  auto home = config_home();
  if (!home) return home;
  return *home + "/autostart";
}

std::string entry_file_name() { return std::string(definition::kIdentifier) + ".desktop"; }

// Missing folders are created private to the user, as the XDG base directory rules ask.
tl::expected<void, std::string> make_folders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return os_failure(errno);
    if (slash == std::string::npos) return {};
  }
}

tl::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Readers see the old entry or the new one, never a part: the text goes to a temporary file beside it
// (its name does not end in .desktop, so no session manager picks it up) and is renamed into place.
tl::expected<void, std::string> replace_file_atomically(const std::string& folder, const std::string& name,
                                                        std::string_view text) {
  std::string temp_path = folder + "/." + name + ".XXXXXX";
  UniqueFd fd(::mkostemp(temp_path.data(), O_CLOEXEC));
  if (fd.get() < 0) return os_failure(errno);

  auto result = [&]() -> tl::expected<void, std::string> {
    if (::fchmod(fd.get(), 0644) != 0) return os_failure(errno);
    if (auto written = write_all(fd.get(), text); !written) return written;
    if (::fsync(fd.get()) != 0) return os_failure(errno);
    if (const int error = fd.close(); error != 0) return os_failure(error);
    if (::rename(temp_path.c_str(), (folder + "/" + name).c_str()) != 0) return os_failure(errno);
    return {};
  }();
  if (!result) ::unlink(temp_path.c_str());
  return result;
}

tl::expected<std::string, std::string> read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

tl::expected<void, std::string> autostart_enable(const AutostartRecord& record) {
  auto folder = autostart_folder();
  if (!folder) return Failure(folder.error());
  if (auto made = make_folders(*folder); !made) return made;
  // A switched-off entry is replaced as a whole, so it comes back switched on.
  return replace_file_atomically(*folder, entry_file_name(),
                                 desktop_entry_text(record, definition::kIdentifier));
}

tl::expected<void, std::string> autostart_disable(const AutostartRecord&) {
  auto folder = autostart_folder();
  if (!folder) return Failure(folder.error());
  if (::unlink((*folder + "/" + entry_file_name()).c_str()) != 0) return os_failure(errno);
  return {};
}

tl::expected<bool, std::string> autostart_is_enabled(const AutostartRecord&) {
  auto folder = autostart_folder();
  if (!folder) return Failure(folder.error());
  UniqueFd fd(::open((*folder + "/" + entry_file_name()).c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return os_failure(errno);
  }
  auto text = read_all(fd.get());
  if (!text) return Failure(text.error());
  return desktop_entry_in_force(*text);
}

}  // namespace qv::desktop
