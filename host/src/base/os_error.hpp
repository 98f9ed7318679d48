#pragma once
// The operating system's text for an error code, in the one form the program passes errors on:
// "<system message> (os error <code>)".

#include <string>
#include <string_view>

namespace qv::base {

// Joins a message and its code; a trailing line break or full stop line end of the message is kept
// apart from the line break itself, which is removed.
std::string format_os_error(std::string_view system_message, long code);

// The system's message for `code` (errno on POSIX, a Windows error code on Windows), formatted as above.
std::string os_error_text(long code);

// The calling thread's last error (errno / GetLastError), formatted as above.
std::string last_os_error_text();

}  // namespace qv::base
