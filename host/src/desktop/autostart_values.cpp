/*
 * Composes the start command line and judges, from the approval bytes read back, whether the
 * log-in entry is in force.
 */
#include "desktop/autostart_values.hpp"

#include <algorithm>

namespace qv::desktop {

std::string start_command_line(const AutostartRecord& record) {
  // The blank after the closing quote is written even when there are no arguments.
  std::string line = "\"" + record.executable_path + "\" ";
  for (std::size_t i = 0; i < record.arguments.size(); ++i) {
    if (i != 0) line += ' ';
    line += record.arguments[i];
  }
  return line;
}

Approval approval_from_value(std::span<const std::uint8_t> value) {
  constexpr std::size_t kJudgedBytes = 8;
  if (value.size() < kJudgedBytes) return Approval::undetermined;
  // In the 12 bytes of kApprovalSwitchedOn the leading 0x02 lies outside the last 8, so it does
  // not affect the verdict.
  const auto judged = value.last(kJudgedBytes);
  return std::all_of(judged.begin(), judged.end(), [](std::uint8_t b) { return b == 0; }) ? Approval::approved
                                                                                            : Approval::not_approved;
}

bool autostart_in_force(bool start_command_line_present, Approval approval) {
  // An undetermined approval counts as switched on; only a clear refusal blocks the entry.
  return start_command_line_present && approval != Approval::not_approved;
}

}  // namespace qv::desktop
