// libFuzzer target for the bridge's wire format. The input is split into a request (method, path,
// content type, key, body); whatever a page sends, decoding must end in a call or an error text,
// never in a crash, and must keep its limits: POST only, a command name of 1 to 256 bytes of UTF-8
// with well-formed escapes, a body up to 1 MiB, JSON arguments that are an object. What decodes is
// sent back through the answer encoder, which must deliver it unchanged. Bodies of exactly the limit (blanks, bytes, the deepest nesting
// that fits) take a second each under the sanitizers, so they are checked once at start-up.
//
// Input layout: two flag bytes, then "path\ncontent-type\nkey\n" and the rest is the body.
//   flags[0] bits 0-1  method: POST, POST, GET, post
//            bit 2     content type present
//            bit 3     key present
//            bits 4-7  15: body padded with leading blanks to one byte over the limit, otherwise as given
//   flags[1] bit 0     the path field is a command name, sent percent-encoded (bit 1: lower-case hex)

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "framework/bridge/post_wire.hpp"
#include "url/percent_encode.hpp"

namespace {

using qv::framework::BridgeHttpRequest;
using qv::framework::Bytes;
using qv::framework::CallAnswer;
using qv::framework::kMaxBridgeBody;

[[noreturn]] void report(const char* what, std::string_view detail) {
  detail = detail.substr(0, 400);
  std::fprintf(stderr, "%s\n  %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// Takes the text up to the next line break (or the rest when there is none).
std::optional<std::string_view> take_line(std::string_view& rest) {
  if (rest.empty()) return std::nullopt;
  const std::size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return line;
}

// Every byte but the unreserved ones as %XX, going further than a page's encodeURIComponent.
std::string encode_all(std::string_view text, bool lower_hex) {
  const char* digits = lower_hex ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 0x0f];
    }
  }
  return out;
}

// Judged by the JSON library's strict writer, which refuses ill-formed UTF-8: an independent reading.
bool is_utf8(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

bool escapes_well_formed(std::string_view text) {
  const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 2 >= text.size() || !hex(text[i + 1]) || !hex(text[i + 2])) return false;
    i += 2;
  }
  return true;
}

// A name the page encodes completely decodes to itself exactly when it is a name the bridge takes.
void check_command_round_trip(std::string_view name, bool lower_hex) {
  const bool acceptable = !name.empty() && name.size() <= qv::framework::kMaxCommandName && is_utf8(std::string(name));
  const auto decoded = qv::framework::decode_command_name(encode_all(name, lower_hex));
  if (decoded.has_value() != acceptable) {
    report(acceptable ? "an acceptable command name was refused" : "an unacceptable command name was accepted",
           decoded ? *decoded : decoded.error());
  }
  if (decoded && *decoded != name) report("the encoded command does not decode to itself", *decoded);
  if (!decoded && decoded.error().empty()) report("a command name refused without a reason", name);
}

std::string lower_media_type(std::string_view type) {
  type = type.substr(0, type.find(';'));
  while (!type.empty() && type.front() == ' ') type.remove_prefix(1);
  while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
  std::string out(type);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The answer encoder must hand every kind of answer to the page unchanged.
void check_answer_round_trip(const qv::framework::CallPayload& payload) {
  if (const auto* bytes = std::get_if<Bytes>(&payload)) {
    const auto reply = qv::framework::encode_bridge_answer(CallAnswer{true, *bytes});
    if (reply.content_type != "application/octet-stream" || reply.body != std::string(bytes->begin(), bytes->end())) {
      report("byte answer changed on the way out", reply.content_type);
    }
    return;
  }
  const auto& value = std::get<nlohmann::json>(payload);
  const auto reply = qv::framework::encode_bridge_answer(CallAnswer::success(value));
  if (reply.result != "ok" || reply.content_type != "application/json") report("success answer mislabelled", reply.content_type);
  const auto back = nlohmann::json::parse(reply.body, nullptr, false);
  if (back.is_discarded() || back != value) report("JSON answer does not parse back to the value", reply.body);
}

BridgeHttpRequest post_json(std::string_view body, std::string_view type = "application/json") {
  return {.method = "POST", .path = "/greet", .content_type = type, .key = "k", .body = body};
}

// The limit itself: a body of exactly the limit is decoded, one byte more is refused. The nested
// values are only decoded and dropped (their destruction must not recurse); comparing or writing
// them would recurse in this check, not in the decoder.
void check_limit_once() {
  const std::string blanks = std::string(kMaxBridgeBody - 2, ' ') + "{}";
  const auto padded = qv::framework::decode_bridge_request(post_json(blanks));
  if (!padded || std::get<nlohmann::json>(padded->payload) != nlohmann::json::object()) report("limit-sized JSON refused", "");
  if (qv::framework::decode_bridge_request(post_json(blanks + " "))) report("one byte over the limit accepted", "");

  const std::string raw(kMaxBridgeBody, '\xff');
  const auto bytes = qv::framework::decode_bridge_request(post_json(raw, "application/octet-stream"));
  if (!bytes || std::get<Bytes>(bytes->payload).size() != kMaxBridgeBody) report("limit-sized bytes refused", "");

  // Arrays are parsed, then refused as arguments: the deep value is dropped inside the decoder.
  const std::size_t depth = kMaxBridgeBody / 2;
  if (qv::framework::decode_bridge_request(post_json(std::string(depth, '[') + std::string(depth, ']')))) {
    report("an array was accepted as the arguments", "");
  }
  const std::size_t inner = (kMaxBridgeBody - 6) / 2;
  if (!qv::framework::decode_bridge_request(post_json("{\"a\":" + std::string(inner, '[') + std::string(inner, ']') + "}"))) {
    report("the deepest array that fits in an object was refused", "");
  }
  std::string objects;
  const std::size_t object_depth = (kMaxBridgeBody - 2) / 6;
  for (std::size_t i = 0; i < object_depth; ++i) objects += "{\"a\":";
  objects += "{}" + std::string(object_depth, '}');
  if (!qv::framework::decode_bridge_request(post_json(objects))) report("the deepest object that fits was refused", "");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  check_limit_once();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const std::uint8_t more = data[1];
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::string_view path_field = take_line(rest).value_or("");
  const std::string_view type_field = take_line(rest).value_or("");
  const std::string_view key_field = take_line(rest).value_or("");
  std::string body(rest);

  static constexpr std::string_view kMethods[] = {"POST", "POST", "GET", "post"};
  const std::string_view method = kMethods[flags & 3];
  const bool has_type = (flags & 4) != 0;
  const bool has_key = (flags & 8) != 0;
  if ((flags >> 4) == 15 && body.size() <= kMaxBridgeBody) body.insert(0, kMaxBridgeBody + 1 - body.size(), ' ');

  const bool command_field = (more & 1) != 0;
  const std::string path = command_field ? "/" + encode_all(path_field, (more & 2) != 0) : std::string(path_field);
  const BridgeHttpRequest request{
      .method = method,
      .path = path,
      .content_type = has_type ? std::optional(type_field) : std::nullopt,
      .key = has_key ? std::optional(key_field) : std::nullopt,
      .body = body,
  };

  if (command_field) check_command_round_trip(path_field, (more & 2) != 0);

  auto call = qv::framework::decode_bridge_request(request);
  if (!call) {
    if (call.error().empty()) report("refused without a reason", path);
    const auto reply = qv::framework::encode_bridge_answer(CallAnswer::failure(call.error()));
    if (reply.result != "error" || reply.body != call.error()) report("error text changed on the way out", call.error());
    return 0;
  }

  if (method != "POST") report("a method other than POST was accepted", method);
  if (body.size() > kMaxBridgeBody) report("a body over the limit was accepted", std::to_string(body.size()));
  if (call->command.empty() || call->command.size() > qv::framework::kMaxCommandName) {
    report("a command name of this length was accepted", path);
  }
  if (!is_utf8(call->command)) report("a command name that is not UTF-8 was accepted", path);
  if (command_field && call->command != path_field) report("the encoded command does not decode to itself", path);
  const std::string_view bare = path.starts_with('/') ? std::string_view(path).substr(1) : std::string_view(path);
  if (!escapes_well_formed(bare)) report("a command path with a broken escape was accepted", path);
  if (bare.find('%') == std::string_view::npos && call->command != bare) report("a path without escapes changed", path);
  if (call->key != (has_key ? key_field : "")) report("the key changed", call->key);

  const std::string type = has_type ? lower_media_type(type_field) : "application/json";
  if (const auto* bytes = std::get_if<Bytes>(&call->payload)) {
    if (type != "application/octet-stream") report("bytes taken from a non-byte content type", type);
    if (std::string(bytes->begin(), bytes->end()) != body) report("byte payload differs from the body", type);
  } else {
    if (type != "application/json") report("JSON taken from another content type", type);
    const auto& value = std::get<nlohmann::json>(call->payload);
    if (!value.is_object()) report("JSON arguments that are not an object were accepted", value.type_name());
    if (body.empty() ? value != nlohmann::json::object() : !nlohmann::json::accept(body)) {
      report("JSON payload from a body that is not JSON", body.substr(0, 200));
    }
    if (!body.empty() && value != nlohmann::json::parse(body)) report("JSON payload differs from the body", body.substr(0, 200));
  }
  check_answer_round_trip(call->payload);
  return 0;
}
