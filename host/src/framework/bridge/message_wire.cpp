/*
 * Turns a JSON message from the page into a PageCall, and a CallAnswer into a JSON reply.
 * bridge_call_from_message yields a call even for a malformed message: when the strict decoder
 * refuses, it builds a refused call from the key and callback it can still read.
 * replace_lone_surrogate_escapes edits JSON source text, so it has to run before parsing. Nothing
 * here compares the key with the run's own.
 */
#include "framework/bridge/message_wire.hpp"

#include <cstdint>
#include <utility>

#include "url/percent_encode.hpp"

namespace qv::framework {

tl::expected<PageCall, std::string> decode_bridge_message(const nlohmann::json& message, std::size_t message_bytes) {
  if (!message.is_object()) return tl::unexpected(std::string("the call is not an object"));
  PageCall call;
  const auto command = message.find("cmd");
  // A cmd that is missing, empty or not a string ends in the same refusal.
  if (command != message.end() && command->is_string()) call.command = command->get<std::string>();
  if (call.command.empty()) return tl::unexpected(no_command_refusal());
  if (call.command.size() > kMaxCommandName) {
    return tl::unexpected(command_name_too_long_refusal());
  }
  const auto key = message.find("key");
  if (key != message.end() && key->is_string()) call.key = key->get<std::string>();

  const auto payload = message.find("payload");
  const auto kind = message.find("payloadKind");
  const bool bytes_kind = kind != message.end() && kind->is_string() && kind->get<std::string>() == "bytes";
  if (bytes_kind && payload != message.end() && payload->is_array()) {
    if (payload->size() > kMaxBridgeBody) {
      return tl::unexpected(arguments_too_long_refusal());
    }
    Bytes bytes;
    bytes.reserve(payload->size());
    for (const auto& element : *payload) {
      // Tested before the cast, which would turn 256 into 0; -1 and 1.0 fail too, as the parser
      // does not store them as unsigned.
      if (!element.is_number_unsigned() || element.get<std::uint64_t>() > 255) {
        return tl::unexpected(std::string("the call's byte payload is malformed"));
      }
      bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
    }
    call.payload = std::move(bytes);
  } else if (payload == message.end()) {
    call.payload = nlohmann::json::object();
  } else if (!payload->is_object()) {
    return tl::unexpected(arguments_not_object_refusal(*payload));
  } else {
    // Only a long message can hold long arguments; the rest are not measured.
    if (message_bytes > kMaxBridgeBody && payload->dump().size() > kMaxBridgeBody) {
      return tl::unexpected(arguments_too_long_refusal());
    }
    call.payload = *payload;
  }
  return call;
}

namespace {

std::optional<std::uint64_t> message_callback(const nlohmann::json& message) {
  if (!message.is_object()) return std::nullopt;
  const auto found = message.find("callback");
  if (found == message.end() || !found->is_number_unsigned()) return std::nullopt;
  return found->get<std::uint64_t>();
}

}  // namespace

PageCall bridge_call_from_message(const nlohmann::json& message, std::size_t message_bytes) {
  auto decoded = decode_bridge_message(message, message_bytes);
  if (decoded) {
    decoded->callback = message_callback(message);
    return std::move(*decoded);
  }
  // The failed decoder returned only a text, so the key is read again; one that is missing or not
  // a string stays empty.
  std::string key;
  if (message.is_object()) {
    const auto found = message.find("key");
    if (found != message.end() && found->is_string()) key = found->get<std::string>();
  }
  PageCall call = refused_call(std::move(key), std::move(decoded.error()));
  call.callback = message_callback(message);
  return call;
}

namespace {

// The value of the four hex digits at `at`, or -1.
long hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return -1;
  long value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    if (!url::is_hex_digit(text[i])) return -1;
    // "d83d" builds up as 13, 216, 3459, 55357, which is 0xD83D.
    value = value * 16 + static_cast<long>(url::hex_value(text[i]));
  }
  return value;
}

bool is_high(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

// Tracks whether it is inside a string, as JSON has escapes only there. A replacement is as long
// as the escape it replaces, so the result has the length of the input.
std::string replace_lone_surrogate_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_string) {
      in_string = c == '"';
      out += c;
      continue;
    }
    if (c == '"') in_string = false;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == 'u') {
      const long unit = hex4(text, i + 2);
      // A high unit means four digits were read, so i + 6 is at most the length and substr cannot
      // throw; hex4 returns -1 if the second half is cut short.
      if (is_high(unit) && text.substr(i + 6, 2) == "\\u" && is_low(hex4(text, i + 8))) {
        out.append(text.substr(i, 12));  // a proper pair
        i += 11;
        continue;
      }
      if (is_high(unit) || is_low(unit)) {
        out += "\\ufffd";
        i += 5;
        continue;
      }
    }
    // Any other escape: the backslash and the character it escapes.
    out += c;
    if (i + 1 < text.size()) out += text[++i];
  }
  return out;
}

nlohmann::json encode_bridge_message_reply(const CallAnswer& answer) {
  if (const auto* bytes = std::get_if<Bytes>(&answer.body)) {
    return {{"ok", answer.ok}, {"body", *bytes}, {"bytes", true}};
  }
  // Without the "bytes" member, a JSON body that happens to be a list of numbers stays distinct
  // from a byte answer.
  return {{"ok", answer.ok}, {"body", std::get<nlohmann::json>(answer.body)}};
}

}  // namespace qv::framework
