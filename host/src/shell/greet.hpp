#pragma once
// The program's own page command, "greet", and the handler the program registers for own commands.

#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "framework/app.hpp"
#include "framework/bridge/call.hpp"

namespace qv::shell {

// "Hello, <name>! Greetings from the Qorvelan desktop program!" for the argument object's `name`;
// the error text the page receives when the arguments do not carry a string `name`.
[[nodiscard]] tl::expected<std::string, std::string> greet(const framework::CallPayload& arguments);

// The own-command handler: "greet" (compared byte for byte) and nothing else.
[[nodiscard]] std::optional<framework::CallAnswer> handle_own_command(const framework::CommandRequest& request);

}  // namespace qv::shell
