#pragma once
// Runs a function on a new thread with a given stack size and waits for it to end.
// std::thread cannot choose its stack size; the context construction needs 8 MiB.

#include <cstddef>
#include <functional>
#include <string>

#include <tl/expected.hpp>

namespace qv::base {

// Error: the thread could not be started (the text is the system's error text).
tl::expected<void, std::string> run_joined_with_stack(std::size_t stack_bytes, std::function<void()> work);

}  // namespace qv::base
