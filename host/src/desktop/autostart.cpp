/*
 * Builds the log-in record from the running executable's path and the caller's entry name and
 * arguments; if the path cannot be found, its error text is passed on and no record is made.
 */
#include "desktop/autostart.hpp"

#include <utility>

namespace qv::desktop {

tl::expected<AutostartRecord, std::string> make_autostart_record(std::string_view entry_name,
                                                                 std::vector<std::string> arguments) {
  auto path = running_executable_path();
  if (!path) return tl::unexpected(std::move(path.error()));
  return AutostartRecord{
      .entry_name = std::string(entry_name), .executable_path = std::move(*path), .arguments = std::move(arguments)};
}

}  // namespace qv::desktop
