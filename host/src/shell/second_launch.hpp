#pragma once
// A launch while the program already runs: what the new launch asks of the running copy, what the
// running copy does about it, and the line each process writes.

#include <string>
#include <string_view>

#include "shell/launch_mode.hpp"

namespace qv::shell {

// What a launch in `mode` asks of a copy that already runs.
[[nodiscard]] std::string_view second_launch_request(LaunchMode mode);

// The new launch's line (standard output, without the "[Qorvelan] ") once the running copy took it.
[[nodiscard]] std::string handed_over_line(LaunchMode mode);

struct SecondLaunchAnswer {
  bool show_window = false;  // show and focus the main window, even during the log-in wait
  std::string line;          // the running copy's line (standard output, without the "[Qorvelan] ")
};

// In the running copy: a user's launch brings the window forward; a log-in start changes nothing on
// screen (the copy that runs already waits or shows).
[[nodiscard]] SecondLaunchAnswer answer_second_launch(std::string_view request);

}  // namespace qv::shell
