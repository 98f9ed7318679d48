/*
 * Decodes a POST on the bridge scheme into a PageCall and encodes a CallAnswer as the response.
 * bridge_call_from_request yields a call even when the decoder refuses the request. The decoder
 * checks method, command, body size, content type and JSON in that order, and the first failure
 * decides the text. On the way back, encode_bridge_answer picks body and content type, and
 * bridge_answer_response adds the headers a page on another origin needs to read them.
 */
#include "framework/bridge/post_wire.hpp"

#include <algorithm>
#include <cctype>

#include "base/utf.hpp"
#include "url/percent_encode.hpp"

namespace qv::framework {

namespace {

std::string lower_media_type(std::string_view content_type) {
  const auto semicolon = content_type.find(';');
  // Without a semicolon the position is npos and substr takes the whole value. "Application/JSON ;
  // charset=utf-8" comes out as "application/json".
  std::string_view type = content_type.substr(0, semicolon);
  while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
  while (!type.empty() && type.front() == ' ') type.remove_prefix(1);
  std::string lower(type);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

tl::expected<std::string, std::string> decode_command_name(std::string_view encoded) {
  // Checked before decoding, so an endless path costs no more than the limit: a name of n bytes has at
  // most 3n encoded characters.
  if (encoded.size() > 3 * kMaxCommandName) {
    return tl::unexpected(command_name_too_long_refusal());
  }
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') continue;
    // Both digits must lie inside the text: "%4" stops here with 2 >= 2, "%41" passes with 2 < 3.
    if (i + 2 >= encoded.size()) {
      return tl::unexpected(std::string("the command name has an incomplete percent escape"));
    }
    if (!url::is_hex_digit(encoded[i + 1]) || !url::is_hex_digit(encoded[i + 2])) {
      return tl::unexpected(std::string("the command name has an invalid percent escape"));
    }
    i += 2;
  }
  std::string name = url::percent_decode(encoded);
  if (name.empty()) return tl::unexpected(no_command_refusal());
  // The first check lets up to 768 characters through, so 300 plain letters are refused only here.
  if (name.size() > kMaxCommandName) {
    return tl::unexpected(command_name_too_long_refusal());
  }
  if (!base::is_valid_utf8(name)) return tl::unexpected(std::string("the command name is not valid UTF-8"));
  return name;
}

tl::expected<PageCall, std::string> decode_bridge_request(const BridgeHttpRequest& request) {
  if (request.method != "POST") return tl::unexpected("the bridge accepts only POST, not " + std::string(request.method));
  std::string_view path = request.path;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  PageCall call;
  auto command = decode_command_name(path);
  if (!command) return tl::unexpected(std::move(command.error()));
  call.command = std::move(*command);
  call.key = std::string(request.key.value_or(""));
  if (request.body.size() > kMaxBridgeBody) {
    return tl::unexpected(arguments_too_long_refusal());
  }

  // A request without a content type counts as JSON.
  const std::string type = lower_media_type(request.content_type.value_or("application/json"));
  if (type == "application/octet-stream") {
    call.payload = Bytes(request.body.begin(), request.body.end());
    return call;
  }
  if (type != "application/json") return tl::unexpected("unsupported content type " + type);
  if (request.body.empty()) {
    call.payload = nlohmann::json::object();
    return call;
  }
  // With exceptions off, malformed text gives a discarded value, which has to be tested before
  // use.
  nlohmann::json args = nlohmann::json::parse(request.body, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return tl::unexpected(std::string("the call's arguments are not valid JSON"));
  if (!args.is_object()) return tl::unexpected(arguments_not_object_refusal(args));
  call.payload = std::move(args);
  return call;
}

PageCall bridge_call_from_request(const BridgeHttpRequest& request) {
  auto decoded = decode_bridge_request(request);
  PageCall call = decoded ? std::move(*decoded)
                          : refused_call(std::string(request.key.value_or(std::string_view{})),
                                         std::move(decoded.error()));
  // Read for refused calls too; an unreadable header leaves the callback unset and does not refuse
  // the call.
  if (request.callback) call.callback = parse_callback_id(*request.callback);
  return call;
}

std::optional<std::uint64_t> parse_callback_id(std::string_view text) {
  // The largest 64-bit value has 20 digits, so longer text is refused, even if it is only leading
  // zeros.
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, as unsigned overflow would wrap silently. After
    // 1844674407370955161 the digit 5 still fits and gives the maximum, while for 6 the bound
    // drops to 1844674407370955160 and the text is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

BridgeHttpReply encode_bridge_answer(const CallAnswer& answer) {
  BridgeHttpReply reply;
  reply.result = answer.ok ? "ok" : "error";
  if (const auto* bytes = std::get_if<Bytes>(&answer.body)) {
    reply.content_type = "application/octet-stream";
    reply.body.assign(bytes->begin(), bytes->end());
    return reply;
  }
  const auto& value = std::get<nlohmann::json>(answer.body);
  // A failure whose body is neither bytes nor a string goes out as JSON, told from a success by
  // result alone.
  if (!answer.ok && value.is_string()) {
    // Error texts travel as plain text, so the page receives exactly the text.
    reply.content_type = "text/plain; charset=utf-8";
    reply.body = value.get<std::string>();
    return reply;
  }
  reply.content_type = "application/json";
  // By default dump() throws on invalid UTF-8; the replace handler writes U+FFFD instead, so the
  // answer still goes out.
  reply.body = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return reply;
}

SchemeResponse bridge_answer_response(const CallAnswer& answer, const std::string& origin) {
  BridgeHttpReply reply = encode_bridge_answer(answer);
  return SchemeResponse{
      .status = 200,
      .content_type = std::move(reply.content_type),
      .headers = {{std::string(kResultHeader), std::string(reply.result)},
                  {"Access-Control-Allow-Origin", origin},
                  {"Access-Control-Expose-Headers", std::string(kResultHeader)}},
      .body = std::move(reply.body),
  };
}

}  // namespace qv::framework
