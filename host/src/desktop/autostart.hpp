#pragma once
// Log-in auto-start: an entry that makes the system start the program, with `--autostart`, when the
// current user logs in. Windows keeps it in the user's registry (Run and StartupApproved\Run), Linux as
// an XDG autostart desktop entry. The entry is written and removed only on request, never on its own.

#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace qv::desktop {

// Built once at start-up and read-only afterwards; shared between command workers without a lock.
struct AutostartRecord {
  std::string entry_name;       // names the registry values / the desktop entry's Name
  std::string executable_path;  // as the system reports it for this process, as UTF-8 (U+FFFD for the rest)
  std::vector<std::string> arguments;
};

// The full path of the running executable as UTF-8; an OS error text when it cannot be determined.
[[nodiscard]] tl::expected<std::string, std::string> running_executable_path();

// Fails (with the OS error text) only when the executable's path cannot be determined; start-up treats
// that as fatal.
[[nodiscard]] tl::expected<AutostartRecord, std::string> make_autostart_record(std::string_view entry_name,
                                                                             std::vector<std::string> arguments);

// Each call opens what it needs and closes it before returning; errors are OS error texts
// "<message> (os error N)".
[[nodiscard]] tl::expected<void, std::string> autostart_enable(const AutostartRecord& record);
[[nodiscard]] tl::expected<void, std::string> autostart_disable(const AutostartRecord& record);
[[nodiscard]] tl::expected<bool, std::string> autostart_is_enabled(const AutostartRecord& record);

}  // namespace qv::desktop
