/*
 * Covers calls that arrive as HTTP requests, and the answers sent back. The command comes from the
 * percent-encoded path, the arguments from the body as its content type says, and the key and
 * callback from fields of their own. decode_bridge_request reports a malformed request as an error
 * text; bridge_call_from_request turns the same failure into a call with a refusal that keeps key
 * and callback. The callback test runs the JSON message transport beside this one, as both have to
 * agree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "framework/bridge/message_wire.hpp"
#include "framework/bridge/post_wire.hpp"
#include "url/percent_encode.hpp"

namespace {

using namespace qv::framework;

// The request views path and body without copying them, so the caller's strings have to live until
// it is decoded; temporaries within one expression live long enough.
BridgeHttpRequest post(std::string_view path, std::string_view body, std::optional<std::string_view> type = "application/json") {
  return {.method = "POST", .path = path, .content_type = type, .key = "k", .body = body};
}

TEST(BridgeRequest, DecodesCommandKeyAndPayload) {
  // %3A is the colon and %7C the bar; the leading slash is not part of the name.
  const auto call = decode_bridge_request(post("/plugin%3Aautostart%7Cis_enabled", R"({"a":[1,"x"]})"));
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->command, "plugin:autostart|is_enabled");
  EXPECT_EQ(call->key, "k");
  EXPECT_EQ(std::get<nlohmann::json>(call->payload), nlohmann::json::parse(R"({"a":[1,"x"]})"));

  const auto greet = decode_bridge_request(post("/greet", "", "application/json; charset=utf-8"));
  ASSERT_TRUE(greet);
  // An empty body means no arguments and becomes {} instead of a parse error, and the charset
  // after the type does no harm.
  EXPECT_EQ(std::get<nlohmann::json>(greet->payload), nlohmann::json::object());

  // The explicit length keeps the leading zero byte, at which a plain C string would end.
  const std::string raw("\x00\x01\xff", 3);
  // The type is matched without regard to case, and the body passes through byte for byte.
  const auto bytes = decode_bridge_request(post("/greet", raw, "Application/Octet-Stream"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::get<Bytes>(bytes->payload), (Bytes{0x00, 0x01, 0xff}));

  BridgeHttpRequest no_key = post("/greet", "{}");
  // A request without a key still decodes, with an empty key; it is the dispatcher that drops the
  // call.
  no_key.key.reset();
  ASSERT_TRUE(decode_bridge_request(no_key));
  EXPECT_EQ(decode_bridge_request(no_key)->key, "");
}

TEST(BridgeRequest, RefusesMalformedCallsWithATextSayingWhy) {
  const std::string longest(kMaxCommandName, 'a');
  // Spaces alone are not valid JSON either, so the expected text shows that the size is checked
  // before the body is parsed.
  const std::string big(kMaxBridgeBody + 1, ' ');
  // Owned texts: the request only views them.
  struct Case {
    const char* what;
    std::string path;
    std::string body;
    std::string type = "application/json";
    std::string_view method = "POST";
  };
  // The endless path shows an order too: its percent signs are all broken escapes, yet the length
  // is what gets reported. A name of 256 letters plus %41 would decode to 257 bytes, one too many.
  // The bytes ed a0 80 would spell the surrogate U+D800, which UTF-8 does not allow.
  const std::pair<Case, std::string_view> cases[] = {
      {{"GET", "/greet", "", "application/json", "GET"}, "the bridge accepts only POST, not GET"},
      {{"no command", "/", "{}"}, "the call names no command"},
      {{"empty path", "", "{}"}, "the call names no command"},
      {{"name one byte too long", "/" + longest + "a", "{}"}, "the command name is longer than 256 bytes"},
      {{"escaped name one byte too long", "/" + longest + "%41", "{}"},
       "the command name is longer than 256 bytes"},
      {{"endless path", "/" + std::string(100000, '%'), "{}"}, "the command name is longer than 256 bytes"},
      {{"lone percent", "/greet%", "{}"}, "the command name has an incomplete percent escape"},
      {{"short escape", "/greet%4", "{}"}, "the command name has an incomplete percent escape"},
      {{"not hex", "/gr%zzeet", "{}"}, "the command name has an invalid percent escape"},
      {{"half hex", "/greet%4g", "{}"}, "the command name has an invalid percent escape"},
      {{"escaped invalid UTF-8", "/greet%ff", "{}"}, "the command name is not valid UTF-8"},
      {{"escaped surrogate", "/%ed%a0%80", "{}"}, "the command name is not valid UTF-8"},
      {{"body over the limit", "/greet", big}, "the call's arguments exceed 1048576 bytes"},
      {{"invalid JSON", "/greet", "{\"name\":"}, "the call's arguments are not valid JSON"},
      {{"trailing garbage", "/greet", "{} {}"}, "the call's arguments are not valid JSON"},
      {{"number", "/greet", "5"}, "the call's arguments must be a JSON object, not a number"},
      {{"string", "/greet", "\"Aziz\""}, "the call's arguments must be a JSON object, not a string"},
      {{"array", "/greet", "[1,2]"}, "the call's arguments must be a JSON object, not an array"},
      {{"null", "/greet", "null"}, "the call's arguments must be a JSON object, not null"},
      {{"boolean", "/greet", "true"}, "the call's arguments must be a JSON object, not a boolean"},
      {{"unknown content type", "/greet", "x", "text/html"}, "unsupported content type text/html"},
      {{"form", "/greet", "name=x", "application/x-www-form-urlencoded; charset=utf-8"},
       "unsupported content type application/x-www-form-urlencoded"},
  };
  for (const auto& [c, error] : cases) {
    const auto decoded = decode_bridge_request(
        {.method = c.method, .path = c.path, .content_type = c.type, .key = "k", .body = c.body});
    // Only a refused call has an error to read, so one that decodes ends the test here.
    ASSERT_FALSE(decoded) << c.what;
    EXPECT_EQ(decoded.error(), error) << c.what;
  }
}

TEST(BridgeRequest, AnUndecodableRequestStillCarriesItsKeyAndTheRefusal) {
  const PageCall call = bridge_call_from_request(
      {.method = "POST", .path = "/greet%", .content_type = "application/json", .key = "k3y", .body = "{}"});
  EXPECT_EQ(call.key, "k3y");
  EXPECT_EQ(call.refusal, "the command name has an incomplete percent escape");
  EXPECT_TRUE(bridge_call_from_request({.method = "POST", .path = "/greet", .content_type = "application/json",
                                        .key = "k3y", .body = "{}"})
                  .refusal.empty());
}

TEST(BridgeCallback, BothTransportsCarryTheAnswerCallbackIdentifierEvenOfARefusedCall) {
  using nlohmann::json;
  // Decimal digits that fit 64 bits are taken. 18446744073709551615 is the largest such number;
  // one more gives no identifier instead of wrapping round to 0. A sign, a space or a trailing
  // letter spoils the whole header.
  const struct {
    std::optional<std::string_view> header;
    std::optional<std::uint64_t> expected;
  } headers[] = {
      {"4294967295", 4294967295u},
      {"0", 0u},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"-1", std::nullopt},
      {"12a", std::nullopt},
      {" 12", std::nullopt},
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& h : headers) {
    // The second path ends in a broken escape, so that call is refused, yet its callback has to
    // come through for the refusal to be delivered.
    for (const std::string_view path : {"/greet", "/greet%"}) {
      BridgeHttpRequest request = post(path, "{}");
      request.callback = h.header;
      EXPECT_EQ(bridge_call_from_request(request).callback, h.expected)
          << std::string(h.header.value_or("<none>")) << " " << path;
    }
  }

  // In a message the identifier has to be a whole JSON number from 0 up, so the text "12" is none,
  // though digits in a header are.
  const struct {
    json callback;
    std::optional<std::uint64_t> expected;
  } messages[] = {
      {4294967295u, 4294967295u}, {0, 0u}, {-1, std::nullopt}, {1.5, std::nullopt}, {"12", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& m : messages) {
    for (const std::string_view command : {"greet", ""}) {
      // Going through text gives each number the type a parsed message has: 0 becomes unsigned, -1
      // stays signed.
      const json message = json::parse(
          json({{"cmd", command}, {"callback", m.callback}, {"key", "k"}, {"payload", json::object()}}).dump());
      EXPECT_EQ(bridge_call_from_message(message, 100).callback, m.expected) << message.dump();
    }
  }
}

TEST(BridgeRequest, CommandNamesAtTheLimitsAreAccepted) {
  const std::string longest(kMaxCommandName, 'a');
  // In the second case %41 takes the place of three of the 256 x, so the path holds 256 characters
  // and the name 254: one A and 253 x. %00 gives a name of one zero byte, which does not end the
  // text, and a path without its slash is taken as it stands.
  const struct {
    std::string path;
    std::string command;
  } cases[] = {
      {"/" + longest, longest},
      {"/" + std::string(kMaxCommandName, 'x').replace(0, 3, "%41"), "A" + std::string(kMaxCommandName - 3, 'x')},
      {"/" + std::string(kMaxCommandName / 2, 'b') + "%C3%A9", std::string(kMaxCommandName / 2, 'b') + "\xc3\xa9"},
      {"/%00", std::string(1, '\0')},
      {"greet", "greet"},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_bridge_request(post(c.path, "{}"));
    ASSERT_TRUE(decoded) << c.path << ": " << decoded.error();
    EXPECT_EQ(decoded->command, c.command);
  }
}

TEST(BridgeRequest, PercentDecodingKeepsMalformedSequences) {
  using qv::url::percent_decode;  // the decoder command names go through
  // The decoder leaves a broken escape in the text, whereas decode_bridge_request refuses a name
  // that has one.
  EXPECT_EQ(percent_decode("plugin%3Aapp%7cversion"), "plugin:app|version");
  EXPECT_EQ(percent_decode("%"), "%");
  EXPECT_EQ(percent_decode("a%2"), "a%2");
  // Decoding goes on after a broken escape: %zz stays, and %41 still becomes A.
  EXPECT_EQ(percent_decode("%zz%41"), "%zzA");
  EXPECT_EQ(percent_decode("%00"), std::string(1, '\0'));
}

TEST(BridgeRequest, AnswersCarryResultAndType) {
  const auto ok = encode_bridge_answer(CallAnswer::success("Hello, A! Greetings"));
  EXPECT_EQ(ok.result, "ok");
  EXPECT_EQ(ok.content_type, "application/json");
  EXPECT_EQ(ok.body, "\"Hello, A! Greetings\"");

  const auto error = encode_bridge_answer(CallAnswer::failure("Command x not found"));
  // A failure text goes out bare, without JSON quotes, and the result field tells it from a
  // success.
  EXPECT_EQ(error.result, "error");
  EXPECT_EQ(error.content_type.rfind("text/plain", 0), 0u);
  EXPECT_EQ(error.body, "Command x not found");

  const auto bytes = encode_bridge_answer(CallAnswer{true, Bytes{1, 2}});
  EXPECT_EQ(bytes.content_type, "application/octet-stream");
  EXPECT_EQ(bytes.body, std::string("\x01\x02", 2));

  const auto null = encode_bridge_answer(CallAnswer::success(nullptr));
  // A command without a value still has a body, the four characters of JSON null.
  EXPECT_EQ(null.body, "null");
}

}  // namespace
