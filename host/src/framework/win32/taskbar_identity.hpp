#pragma once
// The process's application identity, by which the taskbar groups windows: a pinned shortcut that
// carries the same identity and the running windows are one button. It must be set before the process
// shows its first window; the taskbar reads it then.

#include <windows.h>

#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace qv::framework::win32 {

inline constexpr std::size_t kMaxTaskbarIdentity = 128;

// Error: a text saying why; the program goes on without it.
[[nodiscard]] tl::expected<void, std::string> set_taskbar_identity(std::string_view identifier);

// The identity the system holds for this process; the system's error when it holds none or cannot say
// (Wine 8 keeps none and answers E_NOTIMPL).
[[nodiscard]] tl::expected<std::string, HRESULT> taskbar_identity();

}  // namespace qv::framework::win32
