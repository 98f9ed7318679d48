#pragma once
// The process's application identity, by which the taskbar groups windows: a pinned shortcut that
// carries the same identity and the running windows are one button. It must be set before the process
// shows its first window; the taskbar reads it then.

#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace qv::framework::win32 {

[[nodiscard]] tl::expected<void, std::string> set_taskbar_identity(std::string_view identifier);

// The identity set for this process; nullopt when none was set.
[[nodiscard]] std::optional<std::string> taskbar_identity();

}  // namespace qv::framework::win32
