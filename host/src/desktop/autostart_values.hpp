#pragma once
// The two registry values of the Windows log-in entry, as plain data: what is written and how what is
// read back is judged.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "desktop/autostart.hpp"

namespace qv::desktop {

// `"<path>" <arguments joined by blanks>`. Only the path is quoted: the arguments are fixed flags.
[[nodiscard]] std::string start_command_line(const AutostartRecord& record);

// The system's start-up settings keep a switch per entry; these bytes mean "switched on".
inline constexpr std::array<std::uint8_t, 12> kApprovalSwitchedOn = {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

enum class Approval { approved, not_approved, undetermined };

// Judged by the last 8 bytes (all zero: approved); fewer than 8 bytes say nothing.
[[nodiscard]] Approval approval_from_value(std::span<const std::uint8_t> value);

// In force when the start command line is there and the user has not switched it off.
[[nodiscard]] bool autostart_in_force(bool start_command_line_present, Approval approval);

}  // namespace qv::desktop
