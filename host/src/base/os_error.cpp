/*
 * Strips trailing CR and LF from a system message, then appends the code: "Access denied.\r\n"
 * with 5 gives "Access denied. (os error 5)".
 */
#include "base/os_error.hpp"

namespace qv::base {

std::string format_os_error(std::string_view system_message, long code) {
  while (!system_message.empty() && (system_message.back() == '\n' || system_message.back() == '\r')) {
    system_message.remove_suffix(1);
  }
  std::string text(system_message);
  text.append(" (os error ").append(std::to_string(code)).append(")");
  return text;
}

}  // namespace qv::base
