#include "shell/launch_mode.hpp"

#include <algorithm>

namespace qv::shell {

LaunchMode decide_launch_mode(std::span<const std::string> arguments) {
  // Byte comparison of the whole argument: another case, "=value", a prefix or a substring never
  // counts, and an argument that is not valid text cannot equal the ASCII flag.
  const bool flagged = std::ranges::any_of(arguments, [](const std::string& a) { return a == kAutostartFlag; });
  return flagged ? LaunchMode::autostart : LaunchMode::immediate;
}

}  // namespace qv::shell
