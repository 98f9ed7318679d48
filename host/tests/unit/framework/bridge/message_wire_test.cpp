/*
 * Covers calls that arrive as JSON messages, from the repair of the raw text to the finished
 * PageCall. decode_bridge_message gives back a call or an error, while bridge_call_from_message
 * gives back a call either way and puts the error into its refusal.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/bridge/message_wire.hpp"

namespace {

using namespace qv::framework;

TEST(BridgeMessage, DecodesCallsAndRefusesMalformedOnesKeepingTheKey) {
  using nlohmann::json;
  const auto message = [](json fields) {
    json m = {{"cmd", "greet"}, {"callback", 1}, {"error", 2}, {"key", "k3y"}, {"payloadKind", "json"}};
    // Given fields replace the valid defaults, so a case differs from a good call only in what it
    // names.
    m.update(fields);
    // The int literal 1 is stored as a signed number but parsed from text as an unsigned one, so
    // the round trip decides which type the decoder meets.
    return json::parse(m.dump());  // numbers as the engine's JSON text gives them
  };
  const auto ok = decode_bridge_message(message({{"payload", {{"name", "Aziz"}}}}), 100);
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->command, "greet");
  EXPECT_EQ(ok->key, "k3y");
  EXPECT_EQ(std::get<json>(ok->payload), json({{"name", "Aziz"}}));
  const auto bytes = decode_bridge_message(message({{"payloadKind", "bytes"}, {"payload", {0, 255}}}), 100);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::get<qv::framework::Bytes>(bytes->payload), (qv::framework::Bytes{0, 255}));

  // The name alone has as many characters as the limit allows bytes, so the braces and quotes
  // around it push the arguments over.
  const json big_args = {{"name", std::string(kMaxBridgeBody, 'a')}};
  const std::pair<json, std::string_view> refused[] = {
      {message({{"cmd", ""}}), "the call names no command"},
      {message({{"cmd", std::string(kMaxCommandName + 1, 'a')}}), "the command name is longer than 256 bytes"},
      {message({{"payload", json::array({1, 2})}}), "the call's arguments must be a JSON object, not an array"},
      {message({{"payloadKind", "bytes"}, {"payload", {1, 256}}}), "the call's byte payload is malformed"},
      {message({{"payload", big_args}}), "the call's arguments exceed 1048576 bytes"},
  };
  for (const auto& [m, error] : refused) {
    const PageCall call = bridge_call_from_message(m, m.dump().size());
    EXPECT_EQ(call.refusal, error) << m.dump().substr(0, 80);
    // The key has to survive, since the dispatcher answers with a refusal only if the key is
    // right.
    EXPECT_EQ(call.key, "k3y");
  }
  EXPECT_EQ(bridge_call_from_message(json::array(), 2).refusal, "the call is not an object");
}

TEST(BridgeMessage, LoneSurrogateEscapesBecomeTheReplacementCharacterAndNothingElseChanges) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"cmd":"\ud800"})", R"({"cmd":"\ufffd"})"},
      {R"({"cmd":"a\udc00b"})", R"({"cmd":"a\ufffdb"})"},
      {R"({"cmd":"\ud83d\ude00"})", R"({"cmd":"\ud83d\ude00"})"},      // a proper pair stays
      {R"({"cmd":"\ud83d\u0041"})", R"({"cmd":"\ufffd\u0041"})"},      // high then not low
      {R"({"cmd":"\\ud800"})", R"({"cmd":"\\ud800"})"},                // an escaped backslash, not an escape
      {R"({"k\ud800":1})", R"({"k\ufffd":1})"},                       // in names too
      {R"({"cmd":"\ud800)", R"({"cmd":"\ufffd)"},                     // cut short: still no crash
      {R"({"cmd":"\ud8)", R"({"cmd":"\ud8)"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(replace_lone_surrogate_escapes(in), out) << in;
  // With false as the last argument a failed parse returns a discarded value instead of throwing.
  const auto parsed = nlohmann::json::parse(replace_lone_surrogate_escapes(R"({"cmd":"x\udfff"})"), nullptr, false);
  ASSERT_FALSE(parsed.is_discarded());
  // EF BF BD is U+FFFD in UTF-8.
  EXPECT_EQ(parsed["cmd"], "x\xEF\xBF\xBD");
}

}  // namespace
