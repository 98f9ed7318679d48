#pragma once
// Room the engine needs before it starts: its sandbox writes a small file into the user's runtime
// folder for each process it launches, and with that file system full the engine aborts the whole
// program. Asked before the engine is, so a full disk ends the start with a message instead.

#include <string>

#include <tl/expected.hpp>

namespace qv::framework::gtk {

// Error: the runtime folder's file system has no room ("No space left on device" or a full quota).
// Any other trouble with the folder is left to the engine, which copes with more than this probe knows.
[[nodiscard]] tl::expected<void, std::string> check_engine_space();

}  // namespace qv::framework::gtk
