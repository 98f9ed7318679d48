/*
 * Checks how the bridge of a page is set up and how a call is tied to its page. The configuration
 * is built from label, key and poster use, and the document script carries it together with the
 * backend's poster. A decoded call is then stamped with where it came from, and requests the
 * bridge declines get fixed answers.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/platform.hpp"
#include "framework/bridge/host.hpp"

namespace {

using namespace qv::framework;

TEST(BridgeHost, TheConfigurationNamesTheLabelKeySchemesChannelAndItsUse) {
  const BridgeConfig config = make_bridge_config("main", "k3y", {.first = true, .as_text = false});
  EXPECT_EQ(config.key, "k3y");
  EXPECT_EQ(config.window_label, "main");
  // The single label passed in names the window and the web view alike.
  EXPECT_EQ(config.webview_label, "main");
  // The backend is asked for the address, so the test holds whichever form it gives its schemes.
  EXPECT_EQ(config.ipc_base, backend::scheme_base_address("ipc"));
  EXPECT_EQ(config.scheme_bases, (std::map<std::string, std::string>{
                                     {"ipc", backend::scheme_base_address("ipc")},
                                     {"qorvelan", backend::scheme_base_address("qorvelan")}}));
  EXPECT_EQ(config.message_handler, "qorvelanIpc");
  EXPECT_TRUE(config.message_first);
  EXPECT_FALSE(config.message_text);
  // Both flags turned round, so that a hard-wired value cannot pass.
  EXPECT_FALSE(make_bridge_config("main", "k", {.first = false, .as_text = true}).message_first);
  EXPECT_TRUE(make_bridge_config("main", "k", {.first = false, .as_text = true}).message_text);
}

TEST(BridgeHost, TheDocumentScriptCarriesTheBackendsPosterAndTheConfiguration) {
  const std::string script = bridge_document_script("main", "k3y", {});
  EXPECT_NE(script.find(std::string(backend::message_poster_script())), std::string::npos);
  EXPECT_NE(script.find("\"key\":\"k3y\""), std::string::npos);
  EXPECT_EQ(script.find("__QORVELAN_"), std::string::npos) << "every placeholder is written in";
}

TEST(BridgeHost, ACallIsStampedWithItsPageViewAndDocument) {
  PageCall call;
  call.command = "greet";
  call.key = "k";
  stamp_caller(call, "https://qorvelan.uz/test", "main", "view", 7);
  EXPECT_EQ(call.page_url, "https://qorvelan.uz/test");
  EXPECT_EQ(call.window_label, "main");
  EXPECT_EQ(call.webview_label, "view");
  EXPECT_EQ(call.document, 7u);
  // Stamping leaves what the page sent, command and key, as it was.
  EXPECT_EQ(call.command, "greet");
  EXPECT_EQ(call.key, "k");
}

TEST(BridgeHost, AnswersForRequestsTheBridgeDoesNotTake) {
  // A missing origin is answered with the text "null"; a given one comes back unchanged.
  EXPECT_EQ(answer_origin(""), "null");
  EXPECT_EQ(answer_origin("https://qorvelan.uz"), "https://qorvelan.uz");
  const struct {
    SchemeResponse response;
    std::string body;
  } cases[] = {{not_found_response(), "Not Found"}, {bridge_unavailable_response(), "no page bridge here"}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.response.status, 404) << c.body;
    EXPECT_EQ(c.response.body, c.body);
    // rfind from position 0 is a prefix test, so a charset after the type is accepted.
    EXPECT_EQ(c.response.content_type.rfind("text/plain", 0), 0u) << c.body;
  }
}

}  // namespace
