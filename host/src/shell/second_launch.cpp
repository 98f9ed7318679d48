/*
 * Holds both ends of a second launch: the new process picks a request word by its launch mode, and
 * the running copy compares the word it receives with the same constants.
 */
#include "shell/second_launch.hpp"

namespace qv::shell {

namespace {

// The words pass between two processes, so both must use the same spelling; a word the running
// copy does not know leaves its window as it is.
constexpr std::string_view kShowRequest = "show";
constexpr std::string_view kAutostartRequest = "autostart";

}  // namespace

std::string_view second_launch_request(LaunchMode mode) {
  return mode == LaunchMode::autostart ? kAutostartRequest : kShowRequest;
}

std::string handed_over_line(LaunchMode mode) {
  return mode == LaunchMode::autostart ? "Already running: log-in start left to the running copy"
                                       : "Already running: the running copy shows its window";
}

// The whole text must match, case included; an empty request counts as unknown.
SecondLaunchAnswer answer_second_launch(std::string_view request) {
  if (request == kShowRequest) return {.show_window = true, .line = "Another launch: showing window"};
  if (request == kAutostartRequest) return {.show_window = false, .line = "Another launch at log-in: nothing to do"};
  return {.show_window = false, .line = "Another launch with an unknown request: nothing to do"};
}

}  // namespace qv::shell
