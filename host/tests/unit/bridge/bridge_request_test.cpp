/*
 * Checks both directions of the page-to-host bridge: an HTTP-like request is decoded into a
 * command, key and payload, and a call's answer is encoded into a result word, content type and
 * body. The content type selects between JSON and raw bytes on the way in, and the kind of answer
 * selects it on the way out. The last test covers the script composed for the page, where
 * configuration values have to arrive as one JSON literal.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/bridge_request.hpp"
#include "framework/bridge_script.hpp"

namespace {

using namespace qv::framework;

// Builds a request that decodes as it stands when path and body are good, so each test changes
// just the part it is about.
BridgeHttpRequest post(std::string_view path, std::string_view body, std::optional<std::string_view> type = "application/json") {
  return {.method = "POST", .path = path, .content_type = type, .key = "k", .body = body};
}

TEST(BridgeRequest, DecodesCommandKeyAndPayload) {
  const auto call = decode_bridge_request(post("/plugin%3Aautostart%7Cis_enabled", R"({"a":[1,"x"]})"));
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->command, "plugin:autostart|is_enabled");
  EXPECT_EQ(call->key, "k");
  EXPECT_EQ(std::get<nlohmann::json>(call->payload), nlohmann::json::parse(R"({"a":[1,"x"]})"));

  // An empty JSON body decodes to an empty object, not to an error, and a charset parameter does
  // not disturb the type match.
  const auto greet = decode_bridge_request(post("/greet", "", "application/json; charset=utf-8"));
  ASSERT_TRUE(greet);
  EXPECT_EQ(std::get<nlohmann::json>(greet->payload), nlohmann::json::object());

  // The explicit length keeps the leading zero byte, which would otherwise end the literal at
  // once. The mixed-case type below shows that matching ignores case.
  const std::string raw("\x00\x01\xff", 3);
  const auto bytes = decode_bridge_request(post("/greet", raw, "Application/Octet-Stream"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::get<Bytes>(bytes->payload), (Bytes{0x00, 0x01, 0xff}));

  // A missing key is not a decoding error: it becomes an empty string, and the caller is left to
  // judge it.
  BridgeHttpRequest no_key = post("/greet", "{}");
  no_key.key.reset();
  ASSERT_TRUE(decode_bridge_request(no_key));
  EXPECT_EQ(decode_bridge_request(no_key)->key, "");
}

TEST(BridgeRequest, RefusesMalformedCalls) {
  const struct {
    const char* what;
    BridgeHttpRequest request;
  } cases[] = {
      {"GET", {.method = "GET", .path = "/greet", .content_type = std::nullopt, .key = "k", .body = ""}},
      {"no command", post("/", "{}")},
      {"invalid JSON", post("/greet", "{\"name\":")},
      {"unknown content type", post("/greet", "x", "text/html")},
  };
  for (const auto& c : cases) EXPECT_FALSE(decode_bridge_request(c.request)) << c.what;

  // One byte over the limit. Blanks alone would fail as JSON too, so the error text is checked to
  // prove that the size was the reason.
  const std::string big(kMaxBridgeBody + 1, ' ');
  const auto too_big = decode_bridge_request(post("/greet", big));
  ASSERT_FALSE(too_big);
  EXPECT_NE(too_big.error().find("exceed"), std::string::npos);
}

TEST(BridgeRequest, PercentDecodingKeepsMalformedSequences) {
  EXPECT_EQ(percent_decode("plugin%3Aapp%7cversion"), "plugin:app|version");
  EXPECT_EQ(percent_decode("%"), "%");
  EXPECT_EQ(percent_decode("a%2"), "a%2");
  // Decoding resumes after a malformed sequence: %zz stays as written while the following %41
  // becomes A.
  EXPECT_EQ(percent_decode("%zz%41"), "%zzA");
  EXPECT_EQ(percent_decode("%00"), std::string(1, '\0'));
}

TEST(BridgeRequest, AnswersCarryResultAndType) {
  const auto ok = encode_bridge_answer(CallAnswer::success("Hello, A! Greetings"));
  EXPECT_EQ(ok.result, "ok");
  EXPECT_EQ(ok.content_type, "application/json");
  // Successful text is JSON-encoded and gains quotes, whereas an error message travels as it is.
  EXPECT_EQ(ok.body, "\"Hello, A! Greetings\"");

  const auto error = encode_bridge_answer(CallAnswer::failure("Command x not found"));
  EXPECT_EQ(error.result, "error");
  // A prefix match, so a charset parameter may follow the type.
  EXPECT_EQ(error.content_type.rfind("text/plain", 0), 0u);
  EXPECT_EQ(error.body, "Command x not found");

  const auto bytes = encode_bridge_answer(CallAnswer{true, Bytes{1, 2}});
  EXPECT_EQ(bytes.content_type, "application/octet-stream");
  EXPECT_EQ(bytes.body, std::string("\x01\x02", 2));

  const auto null = encode_bridge_answer(CallAnswer::success(nullptr));
  EXPECT_EQ(null.body, "null");
}

TEST(BridgeScript, ConfigurationEntersAsDataNotCode) {
  const BridgeConfig config{
      .key = "k\"};alert(1);//",
      .window_label = "main</script>",
      .webview_label = "main\u2028",
      .ipc_base = "ipc://localhost/",
      .scheme_bases = {{"qorvelan", "qorvelan://localhost/"}},
      .message_handler = "qorvelanIpc",
  };
  const std::string script = compose_bridge_script(config);
  EXPECT_EQ(script.find("__QORVELAN_BRIDGE_CONFIG__"), std::string::npos);
  const auto start = script.find("const config = ");
  ASSERT_NE(start, std::string::npos);
  const auto end = script.find(";\n", start);
  // Skips the 15 characters of "const config = " and stops at the first semicolon followed by a
  // line break. The semicolons inside the key do not end it early, since other characters follow
  // them.
  const std::string literal = script.substr(start + 15, end - start - 15);
  // The literal is exactly one JSON object holding the values unchanged.
  const auto parsed = nlohmann::json::parse(literal);
  EXPECT_EQ(parsed.at("key"), config.key);
  EXPECT_EQ(parsed.at("window"), config.window_label);
  EXPECT_EQ(parsed.at("webview"), config.webview_label);
  // E2 is the first UTF-8 byte of U+2028, so its absence shows the separator was written as an
  // escape.
  EXPECT_EQ(literal.find('\xe2'), std::string::npos) << "line separators stay escaped";
}

}  // namespace
