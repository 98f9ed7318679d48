#pragma once
// The framework's `window` plug-in: what a page may ask about the window it runs in (its title, size,
// scale and state). Answers come from the loop thread; the command itself waits on a worker.

#include <chrono>
#include <optional>

#include "framework/app.hpp"
#include "framework/backend.hpp"

namespace qv::framework {

// The answer to one window query from the window's state; nothing for commands it does not provide.
[[nodiscard]] std::optional<CallAnswer> answer_window_query(std::string_view command,
                                                            const backend::WindowState& state);

[[nodiscard]] Plugin window_plugin(std::chrono::milliseconds loop_wait = std::chrono::seconds(5));

}  // namespace qv::framework
