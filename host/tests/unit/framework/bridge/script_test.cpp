#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "framework/bridge/script.hpp"

namespace {

using namespace qv::framework;

TEST(BridgeScript, ConfigurationEntersAsDataNotCode) {
  const BridgeConfig config{
      // Ends in the poster's placeholder: written in after the poster, it is never replaced by code.
      .key = "k\"};alert(1);//__QORVELAN_MESSAGE_POSTER__",
      .window_label = "main</script>",
      .webview_label = "main\u2028",
      .ipc_base = "ipc://localhost/",
      .scheme_bases = {{"qorvelan", "qorvelan://localhost/"}},
      .message_handler = "qorvelanIpc",
  };
  const std::string poster = "(function () { return function () { return null; }; })()";
  const std::string script = compose_bridge_script(config, poster);
  EXPECT_EQ(script.find("__QORVELAN_BRIDGE_CONFIG__"), std::string::npos);
  // The backend's poster is code of the program's own, written in once, as given.
  EXPECT_NE(script.find("const findPoster = " + poster + ";"), std::string::npos);
  const auto start = script.find("const config = ");
  ASSERT_NE(start, std::string::npos);
  const auto end = script.find(";\n", start);
  const std::string literal = script.substr(start + 15, end - start - 15);
  // The literal is exactly one JSON object holding the values unchanged.
  const auto parsed = nlohmann::json::parse(literal);
  EXPECT_EQ(parsed.at("key"), config.key);
  EXPECT_EQ(parsed.at("window"), config.window_label);
  EXPECT_EQ(parsed.at("webview"), config.webview_label);
  EXPECT_EQ(literal.find('\xe2'), std::string::npos) << "line separators stay escaped";
}

}  // namespace
