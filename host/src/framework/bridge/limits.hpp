#pragma once
// What both transports of the page bridge refuse alike: the size limits of a call and the refusal
// texts the page gets for them, in the same words whichever way the call came.

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/bridge/call.hpp"

namespace qv::framework {

// Longest arguments, in bytes (the POST body, or the byte count of a message's byte payload).
inline constexpr std::size_t kMaxBridgeBody = 1024u * 1024u;
// Longest command name, in bytes once decoded; the longest real one is a few dozen.
inline constexpr std::size_t kMaxCommandName = 256;

// A call the bridge could not decode: only the key it sent and the refusal text, which the page gets
// once the key has been checked.
[[nodiscard]] PageCall refused_call(std::string key, std::string refusal);

[[nodiscard]] std::string no_command_refusal();
[[nodiscard]] std::string command_name_too_long_refusal();
[[nodiscard]] std::string arguments_too_long_refusal();
[[nodiscard]] std::string arguments_not_object_refusal(const nlohmann::json& arguments);

}  // namespace qv::framework
