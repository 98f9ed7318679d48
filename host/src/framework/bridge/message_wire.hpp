#pragma once
// The message transport's wire format, independent of the web engine: the whole call as one JSON
// message (command, callbacks, payload, key), and the reply that settles the page's promise.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "framework/bridge/call.hpp"
#include "framework/bridge/limits.hpp"

namespace qv::framework {

// A message longer than this is refused before it is parsed (byte payloads travel as number arrays).
inline constexpr std::size_t kMaxBridgeMessage = 4 * kMaxBridgeBody;

// Fills command, payload and key; the caller adds the page address and labels.
// Error: a text for the page (the message is malformed): no command or one longer than
// kMaxCommandName; a byte payload that is not a list of numbers 0 to 255 or is over kMaxBridgeBody;
// JSON arguments that are not an object.
// `message_bytes`: the length of the message's text, which bounds JSON arguments to kMaxBridgeBody.
[[nodiscard]] tl::expected<PageCall, std::string> decode_bridge_message(const nlohmann::json& message,
                                                                        std::size_t message_bytes);

// The call a message stands for; one that cannot be decoded carries only its key and the refusal text.
[[nodiscard]] PageCall bridge_call_from_message(const nlohmann::json& message, std::size_t message_bytes);

// JSON text with every lone surrogate escape ("\ud800" without its pair, which page strings may hold and a
// strict JSON reader refuses) replaced by "\ufffd"; everything else unchanged.
[[nodiscard]] std::string replace_lone_surrogate_escapes(std::string_view json_text);

// {"ok": bool, "body": value}; a byte answer becomes an array of numbers, marked "bytes": true so the
// page can turn it back into bytes.
[[nodiscard]] nlohmann::json encode_bridge_message_reply(const CallAnswer& answer);

}  // namespace qv::framework
