#include <gtest/gtest.h>

#include <string>

#include "shell/greet.hpp"

namespace {

constexpr const char* kPrefix = "invalid args `name` for command `greet`: ";

std::string greet_text(const char* json_arguments) {
  const auto result = qv::shell::greet(nlohmann::json::parse(json_arguments));
  return result ? "ok: " + *result : "error: " + result.error();
}

TEST(Greet, RepliesWithTheNameExactlyAsReceived) {
  const std::string closing = "! Greetings from the Qorvelan desktop program!";
  struct Case {
    const char* arguments;
    std::string name;
  };
  const Case cases[] = {
      {R"({"name":"Aziz"})", "Aziz"},
      {R"({"name":""})", ""},
      {R"({"name":"  Dilnoza  "})", "  Dilnoza  "},        // not trimmed
      {R"({"name":"O‘g‘il <b>&amp;</b>"})", "O‘g‘il <b>&amp;</b>"},  // not escaped
      {R"({"name":"a\"b\\c\nd"})", "a\"b\\c\nd"},
      {R"({"name":"x","extra":5,"more":[1]})", "x"},        // other members ignored
  };
  for (const auto& c : cases) EXPECT_EQ(greet_text(c.arguments), "ok: Hello, " + c.name + closing) << c.arguments;
}

TEST(Greet, MissingNameAndNonObjectArguments) {
  const std::string missing = std::string("error: ") + kPrefix + "command greet missing required key name";
  for (const char* arguments : {"{}", R"({"Name":"x"})", R"({"nam":"x"})", "null", "[\"x\"]", "\"x\"", "5"}) {
    EXPECT_EQ(greet_text(arguments), missing) << arguments;
  }
}

TEST(Greet, WrongTypeNamesTheKindAndValue) {
  struct Case {
    const char* arguments;
    const char* description;
  };
  const Case cases[] = {
      {R"({"name":5})", "integer `5`"},
      {R"({"name":0})", "integer `0`"},
      {R"({"name":-5})", "integer `-5`"},
      {R"({"name":18446744073709551615})", "integer `18446744073709551615`"},
      {R"({"name":-9223372036854775808})", "integer `-9223372036854775808`"},
      {R"({"name":true})", "boolean `true`"},
      {R"({"name":false})", "boolean `false`"},
      {R"({"name":null})", "null"},
      {R"({"name":{"first":"A"}})", "map"},
      {R"({"name":{}})", "map"},
      {R"({"name":["A"]})", "sequence"},
      {R"({"name":[]})", "sequence"},
      {R"({"name":1.5})", "floating point `1.5`"},
      {R"({"name":1.0})", "floating point `1.0`"},
      {R"({"name":-0.25})", "floating point `-0.25`"},
      {R"({"name":1e2})", "floating point `100.0`"},
      {R"({"name":1.5e-7})", "floating point `0.00000015`"},
      {R"({"name":0.1})", "floating point `0.1`"},
      {R"({"name":123456.789})", "floating point `123456.789`"},
      {R"({"name":1e21})", "floating point `1000000000000000000000.0`"},
      {R"({"name":-0})", "floating point `-0.0`"},
      {R"({"name":-0.0})", "floating point `-0.0`"},
      {R"({"name":18446744073709551616})", "floating point `18446744073709552000.0`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(greet_text(c.arguments), std::string("error: ") + kPrefix + "invalid type: " + c.description +
                                           ", expected a borrowed string")
        << c.arguments;
  }
}

TEST(Greet, BytesPayload) {
  const auto result = qv::shell::greet(qv::framework::Bytes{'{', '}'});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), std::string(kPrefix) +
                                "command greet expected a value for key name but the IPC call used a bytes payload");
  EXPECT_FALSE(qv::shell::greet(qv::framework::Bytes{}));
}

}  // namespace
