#pragma once
// Start-up failures are fatal: one message on standard error, exit status 101, no dialog.

#include <string_view>

namespace qv::shell {

inline constexpr int kFatalExitStatus = 101;

[[noreturn]] void fail_start(std::string_view message);

}  // namespace qv::shell
