#include "shell/link_policy.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qv::shell {
namespace {

using framework::NewWindowAnswer;

struct Recorded {
  std::vector<std::string> out;
  std::vector<std::string> err;
  std::vector<std::string> handed_off;
};

// Records every effect; the hand-off fails with `hand_off_error` when one is set.
class RecordingEnv final : public LinkEnv {
 public:
  explicit RecordingEnv(std::optional<std::string> hand_off_error = std::nullopt)
      : hand_off_error_(std::move(hand_off_error)) {}
  void info(std::string_view line) override { recorded.out.emplace_back(line); }
  void failure(std::string_view line) override { recorded.err.emplace_back(line); }
  void hand_off(std::string_view address, std::string_view failure_label) override {
    recorded.handed_off.emplace_back(address);
    if (hand_off_error_) failure(hand_off_failure_line(failure_label, *hand_off_error_));
  }
  PacingClock::time_point now() override { return time; }
  Recorded recorded;
  PacingClock::time_point time = PacingClock::time_point{} + std::chrono::hours(24);

 private:
  std::optional<std::string> hand_off_error_;
};

url::Url parsed(std::string_view text) {
  auto address = url::parse(text);
  EXPECT_TRUE(address.has_value()) << text;
  return address ? *address : url::Url{};
}

constexpr std::string_view kDomain = "qorvelan.uz";
constexpr std::uint64_t kView = 3;

// A request a click of the learner's started, each click a press of its own.
framework::PageRequest clicked(std::string_view text) {
  static std::uint64_t press = 0;
  return {.address = parsed(text), .user_initiated = true, .view = kView, .learner_input = ++press};
}

// One the page made by itself.
framework::PageRequest unprompted(std::string_view text) {
  return {.address = parsed(text), .user_initiated = false, .view = kView};
}

LinkPolicy policy(std::string_view domain = kDomain) { return LinkPolicy{.service_domain = std::string(domain)}; }
const std::string kRefused = "' to the system: only http:, https:, mailto: and tel: addresses leave the window";

struct NavigationCase {
  std::string address;
  bool proceeds;
  std::vector<std::string> out;
  std::vector<std::string> err;
  std::vector<std::string> handed_off;
};

// Test names show the address instead of the case's bytes (which hold pointers and change from run to run).
void PrintTo(const NavigationCase& c, std::ostream* out) { *out << c.address; }

class NavigationHook : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(NavigationHook, DecidesWritesAndHandsOff) {
  const NavigationCase& c = GetParam();
  RecordingEnv env;
  LinkPolicy links = policy();
  EXPECT_EQ(decide_navigation(clicked(c.address), links, env), c.proceeds);
  EXPECT_EQ(env.recorded.out, c.out);
  EXPECT_EQ(env.recorded.err, c.err);
  EXPECT_EQ(env.recorded.handed_off, c.handed_off);
}

NavigationCase internal(std::string address) {
  return {address, true, {"Navigation to: " + address}, {}, {}};
}

NavigationCase external(std::string address) {
  return {address, false, {"Navigation to: " + address, "External navigation detected: " + address}, {}, {address}};
}

NavigationCase external_refused(std::string address) {
  return {address,
          false,
          {"Navigation to: " + address, "External navigation detected: " + address},
          {"Failed to open URL in browser: refused to hand '" + address + kRefused},
          {}};
}

NavigationCase wrapped(std::string reported, std::string handed) {
  return {reported, false, {"Navigation to: " + reported, "Opening external URL in browser: " + handed}, {}, {handed}};
}

NavigationCase wrapped_refused(std::string reported, std::string inner) {
  return {reported,
          false,
          {"Navigation to: " + reported},
          {"Failed to open external URL: refused to hand '" + inner + kRefused},
          {}};
}

INSTANTIATE_TEST_SUITE_P(
    Table, NavigationHook,
    ::testing::Values(
        // The service and its sub-domains stay, whatever the port, path or scheme.
        internal("https://qorvelan.uz/"), internal("https://www.qorvelan.uz/testlar?b=1#s"),
        internal("https://qorvelan.uz:8443/a"), internal("http://a.b.qorvelan.uz/"),
        // Label boundary: a host that merely ends with, or contains, the domain is outside.
        external("https://evilqorvelan.uz/"), external("https://qorvelan.uz.example.com/"),
        external("https://example.com/?next=qorvelan.uz"), external("http://127.0.0.1:8080/a?q=1#f"),
        // Addresses without a host are outside; only mail and telephone leave the window.
        external("mailto:info@qorvelan.uz"), external("tel:+998901234567"), external_refused("about:blank"),
        external_refused("data:text/html,<b>x</b>"), external_refused("blob:https://qorvelan.uz/6c1e"),
        external_refused("javascript:alert(1)"), external_refused("file:///C:/Windows/System32/calc.exe"),
        external_refused("file://server/share/run.exe"), external_refused("ms-msdt:/id%20PCWDiagnostic"),
        external_refused("search-ms:query=x&crumb=location:%5C%5Cevil%5Cshare"),
        // The program's own local content is not the service.
        external_refused("qorvelan://localhost/index.html"), external("http://qorvelan.localhost/index.html"),
        // The prefix: the engine's form is restored before the hand-off, byte for byte.
        wrapped("qorvelan-external://https//127.0.0.1:8080/a?q=1#f", "https://127.0.0.1:8080/a?q=1#f"),
        wrapped("qorvelan-external://http//example.com/a/b?q=1&x=%20#frag", "http://example.com/a/b?q=1&x=%20#frag"),
        // ... and it comes first: a wrapped service address is still handed off, never let through.
        wrapped("qorvelan-external://https//qorvelan.uz/", "https://qorvelan.uz/"),
        wrapped("qorvelan-external://mailto:info@qorvelan.uz", "mailto:info@qorvelan.uz"),
        wrapped_refused("qorvelan-external://file///etc/passwd", "file:///etc/passwd"),
        wrapped_refused("qorvelan-external://ms-msdt//id", "ms-msdt://id"),
        wrapped_refused("qorvelan-external://smb//server/share/x.exe", "smb://server/share/x.exe"),
        NavigationCase{"qorvelan-external://",
                       false,
                       {"Navigation to: qorvelan-external://"},
                       {"Failed to open external URL: refused to hand '' to the system: it is not an absolute address"},
                       {}}));

TEST(NavigationHookFailure, FailedHandOffWritesOneFailureLineAndStillCancels) {
  RecordingEnv env(std::string("No application is registered (os error 1155)"));
  LinkPolicy links = policy();
  EXPECT_FALSE(decide_navigation(clicked("https://example.com/x"), links, env));
  EXPECT_EQ(env.recorded.err,
            std::vector<std::string>{"Failed to open URL in browser: No application is registered (os error 1155)"});

  RecordingEnv wrapped_env(std::string("boom (os error 2)"));
  EXPECT_FALSE(decide_navigation(clicked("qorvelan-external://https//example.com/x"), links, wrapped_env));
  EXPECT_EQ(wrapped_env.recorded.err, std::vector<std::string>{"Failed to open external URL: boom (os error 2)"});
  EXPECT_EQ(wrapped_env.recorded.handed_off, std::vector<std::string>{"https://example.com/x"});
}

TEST(NavigationHookDomain, TestBuildDomainWithoutDots) {
  RecordingEnv env;
  LinkPolicy links = policy("localhost");
  EXPECT_TRUE(decide_navigation(clicked("http://localhost:47301/"), links, env));
  EXPECT_TRUE(decide_navigation(clicked("http://www.localhost:47301/"), links, env));
  EXPECT_FALSE(decide_navigation(clicked("http://evillocalhost:47301/"), links, env));
  EXPECT_FALSE(decide_navigation(clicked("http://127.0.0.1:47301/"), links, env));
}

struct NewWindowCase {
  std::string address;
  NewWindowAnswer answer;
  std::vector<std::string> out;
  std::vector<std::string> err;
  std::vector<std::string> handed_off;
};

void PrintTo(const NewWindowCase& c, std::ostream* out) { *out << c.address; }

class NewWindowHook : public ::testing::TestWithParam<NewWindowCase> {};

TEST_P(NewWindowHook, DecidesWritesAndHandsOff) {
  const NewWindowCase& c = GetParam();
  RecordingEnv env;
  LinkPolicy links = policy();
  EXPECT_EQ(decide_new_window(clicked(c.address), links, env), c.answer);
  EXPECT_EQ(env.recorded.out, c.out);
  EXPECT_EQ(env.recorded.err, c.err);
  EXPECT_EQ(env.recorded.handed_off, c.handed_off);
}

NewWindowCase allowed(std::string address) {
  return {address,
          NewWindowAnswer::allow,
          {"New window request: " + address, "Allowing new window for internal URL: " + address},
          {},
          {}};
}

NewWindowCase handed(std::string address) {
  return {address,
          NewWindowAnswer::deny,
          {"New window request: " + address, "Opening new window URL in system browser: " + address},
          {},
          {address}};
}

NewWindowCase refused(std::string address) {
  return {address,
          NewWindowAnswer::deny,
          {"New window request: " + address},
          {"Failed to open new window URL: refused to hand '" + address + kRefused},
          {}};
}

INSTANTIATE_TEST_SUITE_P(
    Table, NewWindowHook,
    ::testing::Values(allowed("https://qorvelan.uz/testlar"), allowed("https://m.qorvelan.uz:444/x"),
                      handed("https://evilqorvelan.uz/"), handed("https://qorvelan.uz.example.com/"),
                      handed("http://127.0.0.1:8080/a?q=1#f"), handed("mailto:a@b.uz"), handed("tel:1234"),
                      // window.open() with no address asks for about:blank: no host, refused.
                      refused("about:blank"), refused("data:text/html,x"), refused("file:///etc/passwd"),
                      refused("javascript:alert(1)"),
                      // No prefix branch here: a wrapped address is refused whole.
                      refused("qorvelan-external://https//example.com/"),
                      refused("qorvelan-external://https//qorvelan.uz/")));

TEST(NewWindowHookFailure, FailedHandOffWritesOneFailureLineAndStillDenies) {
  RecordingEnv env(std::string("Access denied. (os error 5)"));
  LinkPolicy links = policy();
  EXPECT_EQ(decide_new_window(clicked("https://example.com/"), links, env), NewWindowAnswer::deny);
  EXPECT_EQ(env.recorded.err, std::vector<std::string>{"Failed to open new window URL: Access denied. (os error 5)"});
  EXPECT_EQ(env.recorded.out.size(), 2u);
}

TEST(LinkPolicyPacing, WhatThePageSendsOutByItselfReachesTheBrowserOncePerSpanAndIsCancelledAlways) {
  const std::string kept = "Not opened in the browser, asked for without the learner's action: ";
  struct Road {
    std::string name;
    std::string first;      // as reported
    std::string second;
    std::string first_out;  // as handed off
    std::string second_out;
    std::string detected_line;  // the line the hook writes before handing an address off, for the second
  } const roads[] = {
      {"location", "https://reklama.example/1", "https://reklama.example/2", "https://reklama.example/1",
       "https://reklama.example/2", "External navigation detected: https://reklama.example/2"},
      {"window.open through the prefix", "qorvelan-external://https//reklama.example/1",
       "qorvelan-external://https//reklama.example/2", "https://reklama.example/1", "https://reklama.example/2", ""},
  };
  for (const Road& road : roads) {
    RecordingEnv env;
    LinkPolicy links = policy();
    EXPECT_FALSE(decide_navigation(unprompted(road.first), links, env)) << road.name;
    EXPECT_EQ(env.recorded.handed_off, std::vector<std::string>{road.first_out}) << road.name;
    env = RecordingEnv{};
    env.time += std::chrono::seconds(3);
    EXPECT_FALSE(decide_navigation(unprompted(road.second), links, env)) << "still cancelled, " << road.name;
    EXPECT_EQ(env.recorded.handed_off, std::vector<std::string>{}) << road.name;
    EXPECT_EQ(env.recorded.err, std::vector<std::string>{kept + road.second_out}) << road.name;
    std::vector<std::string> out{"Navigation to: " + road.second};
    if (!road.detected_line.empty()) out.push_back(road.detected_line);
    EXPECT_EQ(env.recorded.out, out) << "no line says it is being opened, " << road.name;
    // The learner's click goes at once all the same, and the service stays in the window.
    EXPECT_FALSE(decide_navigation(clicked(road.second), links, env)) << road.name;
    EXPECT_EQ(env.recorded.handed_off, std::vector<std::string>{road.second_out}) << road.name;
    EXPECT_TRUE(decide_navigation(unprompted("https://qorvelan.uz/testlar"), links, env)) << road.name;
  }
}

TEST(LinkPolicyPacing, AWindowTheLearnerDidNotAskForOpensNothingAndLaunchesNothing) {
  RecordingEnv env;
  LinkPolicy links = policy();
  const std::string refused = "Refused a new window asked for without the learner's action: ";
  struct Case {
    std::string address;
    std::vector<std::string> err;
  } const cases[] = {
      {"https://qorvelan.uz/testlar", {refused + "https://qorvelan.uz/testlar"}},
      // The second refusal in the same span is only counted.
      {"https://reklama.example/", {}},
  };
  for (const Case& c : cases) {
    env = RecordingEnv{};
    EXPECT_EQ(decide_new_window(unprompted(c.address), links, env), NewWindowAnswer::deny) << c.address;
    EXPECT_EQ(env.recorded.handed_off, std::vector<std::string>{}) << c.address;
    EXPECT_EQ(env.recorded.out, std::vector<std::string>{"New window request: " + c.address});
    EXPECT_EQ(env.recorded.err, c.err) << c.address;
  }

  // With the learner's click: an inside window opens, an outside address goes to the browser, three
  // clicks three times.
  env = RecordingEnv{};
  EXPECT_EQ(decide_new_window(clicked("https://qorvelan.uz/testlar"), links, env), NewWindowAnswer::allow);
  for (int click = 0; click < 3; ++click) {
    EXPECT_EQ(decide_new_window(clicked("https://reklama.example/"), links, env), NewWindowAnswer::deny);
  }
  EXPECT_EQ(env.recorded.handed_off, std::vector<std::string>(3, "https://reklama.example/"));
  EXPECT_EQ(env.recorded.err, std::vector<std::string>{});

  // One click, and the page's timers ask for more windows in its name: one window.
  env = RecordingEnv{};
  env.time += std::chrono::seconds(20);
  framework::PageRequest click = clicked("https://qorvelan.uz/testlar");
  EXPECT_EQ(decide_new_window(click, links, env), NewWindowAnswer::allow);
  click.address = parsed("https://qorvelan.uz/reklama");
  EXPECT_EQ(decide_new_window(click, links, env), NewWindowAnswer::deny);
  EXPECT_EQ(env.recorded.err,
            (std::vector<std::string>{"Refused new windows asked for without the learner's action since then: 1 more",
                                      refused + "https://qorvelan.uz/reklama"}))
      << "the refusal counted quietly before is told now, with the new one";
}

TEST(LinkPolicyPacing, OneClickHandsOneAddressOverAtOnceAndWhatItsTimersAddWaitsItsTurn) {
  RecordingEnv env;
  LinkPolicy links = policy();
  framework::PageRequest click = clicked("https://tolov.example/pay");
  EXPECT_FALSE(decide_navigation(click, links, env));
  // Timers the click set, still the learner's for the engine, send more: the view's one unprompted
  // address goes, the rest wait.
  for (int timer = 1; timer <= 5; ++timer) {
    click.address = parsed("https://reklama.example/" + std::to_string(timer));
    EXPECT_FALSE(decide_navigation(click, links, env));
  }
  EXPECT_EQ(env.recorded.handed_off, (std::vector<std::string>{"https://tolov.example/pay", "https://reklama.example/1"}));
}

TEST(RestoreWrappedAddress, PutsBackTheColonTheEngineDropped) {
  struct Case {
    std::string_view reported;
    std::string_view restored;
  };
  for (const Case& c : {
           Case{"https//127.0.0.1:8080/a?q=1#f", "https://127.0.0.1:8080/a?q=1#f"},
           Case{"http//[::1]:8080/", "http://[::1]:8080/"},
           Case{"https//user:pw@example.com/p", "https://user:pw@example.com/p"},
           Case{"git+ssh//host/repo", "git+ssh://host/repo"},
           // Already whole, or nothing the engine changed: returned as is.
           Case{"https://example.com/", "https://example.com/"},
           Case{"mailto:a@b.uz", "mailto:a@b.uz"},
           Case{"tel:1234", "tel:1234"},
           Case{"//example.com/", "//example.com/"},
           Case{"1http//x/", "1http//x/"},
           Case{"", ""},
       }) {
    EXPECT_EQ(restore_wrapped_address(c.reported), c.restored) << c.reported;
  }
}

TEST(RestoreWrappedAddress, UndoesWhatTheUrlParserDoesToTheWrappedForm) {
  // Our own parser normalises the prefixed address the same way the engines do; restoring must give
  // back the address the page wrote, byte for byte.
  for (std::string_view written : {"https://127.0.0.1:8080/a?q=1#f", "http://127.0.0.1:47302/a/b?q=1&x=%20#frag",
                                   "https://example.com/", "http://[::1]:81/x"}) {
    const std::string prefixed = std::string(kExternalLinkPrefix) + std::string(written);
    auto reported = url::parse(prefixed);
    ASSERT_TRUE(reported.has_value()) << prefixed;
    ASSERT_NE(reported->href(), prefixed) << "the normalisation this undoes no longer happens";
    EXPECT_EQ(restore_wrapped_address(reported->href().substr(kExternalLinkPrefix.size())), written);
  }
}

TEST(ServiceHost, MatchesOnLabelBoundaryOnly) {
  EXPECT_TRUE(is_service_host("qorvelan.uz", kDomain));
  EXPECT_TRUE(is_service_host("www.qorvelan.uz", kDomain));
  EXPECT_FALSE(is_service_host("evilqorvelan.uz", kDomain));
  EXPECT_FALSE(is_service_host("qorvelan.uz.evil", kDomain));
  EXPECT_FALSE(is_service_host(".qorvelan.uz.", kDomain));
  EXPECT_FALSE(is_service_host("", kDomain));
  EXPECT_FALSE(is_service_host("qorvelan.uz", ""));
  EXPECT_FALSE(is_service_host("", ""));
}

}  // namespace
}  // namespace qv::shell
