#pragma once
// Whether this start was made by the log-in entry (window shown after a wait) or by the user.

#include <span>
#include <string>
#include <string_view>

namespace qv::shell {

enum class LaunchMode { immediate, autostart };

inline constexpr std::string_view kAutostartFlag = "--autostart";

// Auto-start when any argument, position 0 included, is exactly the flag as a whole argument.
[[nodiscard]] LaunchMode decide_launch_mode(std::span<const std::string> arguments);

}  // namespace qv::shell
