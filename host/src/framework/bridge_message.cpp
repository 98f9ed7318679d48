/*
 * Decodes a call that arrives as a JSON message into a PageCall, and encodes a CallAnswer as the
 * JSON reply. A call that fails decoding is not lost: bridge_call_from_message puts the error text
 * into the PageCall's `refusal`, which the dispatcher answers as a failure after its key check.
 * The page address and labels are not filled in here.
 */
#include "framework/bridge_message.hpp"

#include <cstdint>
#include <utility>

namespace qv::framework {

namespace {

// The JSON kind, as a refusal names it (the same words as the POST transport's).
std::string_view json_kind(const nlohmann::json& value) {
  if (value.is_null()) return "null";
  if (value.is_boolean()) return "a boolean";
  if (value.is_number()) return "a number";
  if (value.is_string()) return "a string";
  if (value.is_array()) return "an array";
  return "an object";
}

}  // namespace

tl::expected<PageCall, std::string> decode_bridge_message(const nlohmann::json& message, std::size_t message_bytes) {
  if (!message.is_object()) return tl::unexpected(std::string("the call is not an object"));
  PageCall call;
  const auto command = message.find("cmd");
  if (command != message.end() && command->is_string()) call.command = command->get<std::string>();
  if (call.command.empty()) return tl::unexpected(std::string("the call names no command"));
  if (call.command.size() > kMaxCommandName) {
    return tl::unexpected("the command name is longer than " + std::to_string(kMaxCommandName) + " bytes");
  }
  // A missing or non-string key is no error here: call.key stays empty, and the dispatcher drops
  // the call unanswered.
  const auto key = message.find("key");
  if (key != message.end() && key->is_string()) call.key = key->get<std::string>();

  const auto payload = message.find("payload");
  const auto kind = message.find("payloadKind");
  // The kind counts only together with an array payload. An array without it, or an object with
  // it, goes on to the checks for named arguments.
  const bool bytes_kind = kind != message.end() && kind->is_string() && kind->get<std::string>() == "bytes";
  if (bytes_kind && payload != message.end() && payload->is_array()) {
    if (payload->size() > kMaxBridgeBody) {
      return tl::unexpected("the call's arguments exceed " + std::to_string(kMaxBridgeBody) + " bytes");
    }
    Bytes bytes;
    bytes.reserve(payload->size());
    for (const auto& element : *payload) {
      // The type test comes first so that get() is not reached for a string or a negative number:
      // 255 passes, while 256, -1 or 1.5 refuses the whole call.
      if (!element.is_number_unsigned() || element.get<std::uint64_t>() > 255) {
        return tl::unexpected(std::string("the call's byte payload is malformed"));
      }
      bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
    }
    call.payload = std::move(bytes);
  } else if (payload == message.end()) {
    // A call without a payload gets empty arguments, but an explicit null is refused in the next
    // branch.
    call.payload = nlohmann::json::object();
  } else if (!payload->is_object()) {
    // Commands take their arguments by name; a list of values goes as bytes.
    return tl::unexpected("the call's arguments must be a JSON object, not " + std::string(json_kind(*payload)));
  } else {
    // Only a long message can hold long arguments; the rest are not measured.
    if (message_bytes > kMaxBridgeBody && payload->dump().size() > kMaxBridgeBody) {
      return tl::unexpected("the call's arguments exceed " + std::to_string(kMaxBridgeBody) + " bytes");
    }
    call.payload = *payload;
  }
  return call;
}

PageCall bridge_call_from_message(const nlohmann::json& message, std::size_t message_bytes) {
  auto decoded = decode_bridge_message(message, message_bytes);
  if (decoded) return std::move(*decoded);
  PageCall refused;
  if (message.is_object()) {
    // The key goes along even when decoding failed: without it the dispatcher would drop the call
    // and the page would not see the refusal.
    const auto key = message.find("key");
    if (key != message.end() && key->is_string()) refused.key = key->get<std::string>();
  }
  refused.refusal = std::move(decoded.error());
  return refused;
}

nlohmann::json encode_bridge_message_reply(const CallAnswer& answer) {
  if (const auto* bytes = std::get_if<Bytes>(&answer.body)) {
    return {{"ok", answer.ok}, {"body", *bytes}, {"bytes", true}};
  }
  return {{"ok", answer.ok}, {"body", std::get<nlohmann::json>(answer.body)}};
}

}  // namespace qv::framework
