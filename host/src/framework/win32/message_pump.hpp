#pragma once
// Waiting on the loop thread for something that arrives through the message queue.

#include <functional>

namespace qv::framework::win32 {

// Dispatches messages until `done` answers true. False when the loop is being ended (the quit request
// is put back for the outer loop) or the queue fails.
[[nodiscard]] bool pump_messages_until(const std::function<bool()>& done);

}  // namespace qv::framework::win32
