#pragma once
// The POST transport's wire format, independent of the web engine: a POST on the bridge scheme whose
// path is the percent-encoded command, and the reply that settles the page's promise.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "framework/bridge/call.hpp"
#include "framework/bridge/limits.hpp"
#include "framework/scheme.hpp"

namespace qv::framework {

inline constexpr std::string_view kKeyHeader = "Qorvelan-Key";
inline constexpr std::string_view kCallbackHeader = "Qorvelan-Callback";
inline constexpr std::string_view kErrorHeader = "Qorvelan-Error";
inline constexpr std::string_view kResultHeader = "Qorvelan-Result";

struct BridgeHttpRequest {
  std::string_view method;
  std::string_view path;  // "/" + percent-encoded command
  std::optional<std::string_view> content_type;
  std::optional<std::string_view> key;
  std::optional<std::string_view> callback;  // the answer-callback header
  std::string_view body;
};

// Fills command, payload and key; the caller adds the page address and labels.
// Error: a text for the page (the request is malformed): a method other than POST; a command path that
// is empty, longer than kMaxCommandName, not correctly percent-encoded or not UTF-8; a body over
// kMaxBridgeBody; a content type other than JSON or bytes; JSON that does not parse or is not an object.
[[nodiscard]] tl::expected<PageCall, std::string> decode_bridge_request(const BridgeHttpRequest& request);

// The call a request stands for; a request that cannot be decoded becomes a call that carries only the
// key it sent and the refusal text.
[[nodiscard]] PageCall bridge_call_from_request(const BridgeHttpRequest& request);

struct BridgeHttpReply {
  std::string_view result;  // "ok" or "error"
  std::string content_type;
  std::string body;
};

[[nodiscard]] BridgeHttpReply encode_bridge_answer(const CallAnswer& answer);

// The scheme response that settles a page's call, readable by the calling origin: status 200 (the
// page reads the result header), the result header exposed to the page's script.
[[nodiscard]] SchemeResponse bridge_answer_response(const CallAnswer& answer, const std::string& origin);

// A callback identifier as the bridge writes it: decimal digits, no sign, within 64 bits.
[[nodiscard]] std::optional<std::uint64_t> parse_callback_id(std::string_view text);

// The command name of a bridge path (without its leading "/"): every "%" must start a %XX sequence, and
// the decoded name must be UTF-8 of 1 to kMaxCommandName bytes. Error: a text for the page.
[[nodiscard]] tl::expected<std::string, std::string> decode_command_name(std::string_view encoded);

}  // namespace qv::framework
