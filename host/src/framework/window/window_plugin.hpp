#pragma once
// The framework's `window` plug-in: what a page may ask about the window it runs in (its title, size,
// scale and state). Answers come from the loop thread; the command itself waits on a worker.

#include <chrono>

#include "framework/commands/command.hpp"

namespace qv::framework {

[[nodiscard]] Plugin window_plugin(std::chrono::milliseconds loop_wait = std::chrono::seconds(5));

}  // namespace qv::framework
