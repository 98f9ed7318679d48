#pragma once
// The primary transport's wire format, independent of the web engine: a POST on the bridge scheme
// whose path is the percent-encoded command, and the reply that settles the page's promise.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "framework/ipc.hpp"

namespace qv::framework {

inline constexpr std::size_t kMaxBridgeBody = 1024u * 1024u;
inline constexpr std::string_view kKeyHeader = "Qorvelan-Key";
inline constexpr std::string_view kCallbackHeader = "Qorvelan-Callback";
inline constexpr std::string_view kErrorHeader = "Qorvelan-Error";
inline constexpr std::string_view kResultHeader = "Qorvelan-Result";

struct BridgeHttpRequest {
  std::string_view method;
  std::string_view path;  // "/" + percent-encoded command
  std::optional<std::string_view> content_type;
  std::optional<std::string_view> key;
  std::string_view body;
};

// Fills command, payload and key; the caller adds the page address and labels.
// Error: a text for the page (the request is malformed).
[[nodiscard]] tl::expected<PageCall, std::string> decode_bridge_request(const BridgeHttpRequest& request);

struct BridgeHttpReply {
  std::string_view result;  // "ok" or "error"
  std::string content_type;
  std::string body;
};

[[nodiscard]] BridgeHttpReply encode_bridge_answer(const CallAnswer& answer);

// Decodes %XX sequences; malformed ones are kept as they are.
[[nodiscard]] std::string percent_decode(std::string_view text);

}  // namespace qv::framework
