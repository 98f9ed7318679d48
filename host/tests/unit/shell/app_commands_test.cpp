/*
 * Sends page calls through a dispatcher set up with the app plug-in and the program's own command
 * handler, and compares the replies and error texts word for word. Names of the form
 * "plugin:app|..." go to the plug-in and are subject to the permission table; bare names such as
 * "greet" go to the own handler and are answered for outside pages too. Listener registrations are
 * read back through listener_count, which works on state outside the harness.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "framework/commands/dispatch.hpp"
#include "shell/app_commands.hpp"
#include "shell/app_listeners.hpp"
#include "shell/greet.hpp"
#include "support/dispatch_harness.hpp"

// The program's own commands (greet) and its app group, reached through the dispatcher as pages reach them.
namespace {

using qv::framework::PageCall;
using qv::test::kLocalPage;
using qv::test::kServicePage;
using qv::test::make_call;

constexpr const char* kGreeting = "Greetings from the Qorvelan desktop program!";

// The test framework builds a new fixture for each test, so each starts with its own harness.
// Listener registrations are not held in it, which is why the tests use distinct event names.
class AppCommands : public ::testing::Test {
 protected:
  qv::test::DispatchHarness harness_{{qv::shell::app_plugin()}, &qv::shell::handle_own_command};

  nlohmann::json reply(PageCall call) { return harness_.reply(std::move(call)); }
  std::string error_text(PageCall call) { return harness_.error_text(std::move(call)); }
};

TEST_F(AppCommands, AppGroupAnswersFromTheContext) {
  EXPECT_EQ(reply(make_call("plugin:app|name")), "Qorvelan 2025");
  EXPECT_EQ(reply(make_call("plugin:app|version")), "1.0.1");
  EXPECT_EQ(reply(make_call("plugin:app|identifier")), "uz.qorvelan.desktop");
  EXPECT_EQ(reply(make_call("plugin:app|framework_version")), "1.0.0");
  // The expected value is a build macro, since the bundle type may differ from one build to
  // another.
  EXPECT_EQ(reply(make_call("plugin:app|bundle_type")), QV_EXPECTED_BUNDLE_NAME);
  // The same command that local content may call is refused to a service page, so the refusal
  // comes from the caller's address and not from the command.
  EXPECT_EQ(error_text(make_call("plugin:app|version", nlohmann::json::object(), kServicePage)),
            "Command plugin:app|version not allowed by ACL");
}

TEST_F(AppCommands, PagesRegisterAndRemoveApplicationEventListeners) {
  // 4000000000 is above the signed 32-bit maximum of 2147483647 but still a valid identifier, so a
  // handler kept as a signed int would fail here.
  const nlohmann::json args = {{"event", "qorvelan://sinov"}, {"handler", 4000000000u}};
  EXPECT_EQ(reply(make_call("plugin:app|register_listener", args)), nullptr);
  EXPECT_EQ(reply(make_call("plugin:app|register_listener", {{"event", "qorvelan://sinov"}, {"handler", 7}})), nullptr);
  EXPECT_EQ(qv::shell::listener_count("main", "qorvelan://sinov"), 2u);
  EXPECT_EQ(reply(make_call("plugin:app|remove_listener", args)), nullptr);
  EXPECT_EQ(reply(make_call("plugin:app|remove_listener", args)), nullptr);  // already gone: still fine
  // Removal matches event and handler together: handler 7 on the same event stays, and the second
  // removal of the first handler did not take it.
  EXPECT_EQ(qv::shell::listener_count("main", "qorvelan://sinov"), 1u);

  // Each row breaks one argument. The numbers sit just outside the range on both sides, -1 and
  // 4294967296, and 1.5 shows that a fraction is refused and not rounded.
  const std::pair<nlohmann::json, std::string> refused[] = {
      {{{"handler", 1}}, "invalid args `event` for command `register_listener`: command register_listener missing "
                         "required key event"},
      {{{"event", 5}, {"handler", 1}}, "invalid args `event` for command `register_listener`: expected a string"},
      {{{"event", "e"}}, "invalid args `handler` for command `register_listener`: command register_listener missing "
                         "required key handler"},
      {{{"event", "e"}, {"handler", -1}},
       "invalid args `handler` for command `register_listener`: expected a callback identifier (0 to 4294967295)"},
      {{{"event", "e"}, {"handler", 4294967296u}},
       "invalid args `handler` for command `register_listener`: expected a callback identifier (0 to 4294967295)"},
      {{{"event", "e"}, {"handler", 1.5}},
       "invalid args `handler` for command `register_listener`: expected a callback identifier (0 to 4294967295)"},
  };
  for (const auto& [bad, text] : refused) {
    EXPECT_EQ(error_text(make_call("plugin:app|register_listener", bad)), text) << bad.dump();
  }
  // A refused call must leave nothing behind, even where the event name itself was valid.
  EXPECT_EQ(qv::shell::listener_count("main", "e"), 0u);
}

// greet answers an outside address in a window other than "main" as well, so own commands are not
// held to the grants that limit the app group.
TEST_F(AppCommands, GreetAnswersEveryPageInEveryWindow) {
  const std::string expected = std::string("Hello, Aziz! ") + kGreeting;
  EXPECT_EQ(reply(make_call("greet", {{"name", "Aziz"}}, kLocalPage, "main")), expected);
  EXPECT_EQ(reply(make_call("greet", {{"name", "Aziz"}}, kServicePage, "main")), expected);
  EXPECT_EQ(reply(make_call("greet", {{"name", "Aziz"}}, "https://elsewhere.example/", "other")), expected);
  EXPECT_EQ(error_text(make_call("greet")),
            "invalid args `name` for command `greet`: command greet missing required key name");
  // A bytes payload has no keys to look up, so it gets its own message instead of the one for a
  // missing key.
  PageCall bytes = make_call("greet");
  bytes.payload = qv::framework::Bytes{1, 2, 3};
  EXPECT_EQ(error_text(std::move(bytes)),
            "invalid args `name` for command `greet`: command greet expected a value for key name but the IPC "
            "call used a bytes payload");
}

// Own names are matched exactly: no case folding, no trimming, no prefixes. Names that only
// resemble the plug-in form, such as "Plugin:app|name" or "plugin-app|name", are treated as own
// names too and get this error, not a permission one. The name is echoed unchanged, so the empty
// one leaves two spaces in the text.
TEST_F(AppCommands, OtherOwnNamesAreNotFound) {
  for (const char* name : {"Greet", "GREET", "gree", "greet ", " greet", "greets", "gre3t", "", "plugin",
                           "Plugin:app|name", "plugin-app|name", "app|name"}) {
    EXPECT_EQ(error_text(make_call(name, {{"name", "x"}})), std::string("Command ") + name + " not found") << name;
  }
}

}  // namespace
