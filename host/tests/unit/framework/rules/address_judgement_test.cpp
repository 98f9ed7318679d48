/*
 * Checks how an address reported as text becomes an answer for a navigation, a new window or a
 * notification request. The text is parsed first and the hook is asked only about a parsed
 * address, so missing or unreadable text is refused with the hook unasked. Without a hook the
 * defaults differ: a readable navigation passes, while windows and notifications are refused. The
 * hooks here note what they were asked in a local list, which lets the tests check the question as
 * well as the answer.
 */
#include "framework/rules/address_judgement.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::framework {
namespace {

// Every row goes through all three judgements with the same expectation. The hooks that say yes
// show that unreadable text is refused by the judgement itself, and the lists show that the hook
// was not consulted.
TEST(AddressJudgement, OnlyAnAddressTheProgramCanReadReachesTheHookAndNoOtherPasses) {
  struct Case {
    std::optional<std::string> reported;  // nullopt: the runtime gave no text
    bool readable;
  } const cases[] = {
      {"https://qorvelan.uz/testlar?x=%zz%", true},  // an escape the standard keeps as it is
      {"https://qorvelan.uz/a b", true},
      {"http://[::1", false},
      {"https://exa mple.com/", false},
      {"not an address", false},
      {"", false},
      {std::nullopt, false},
  };
  for (const Case& c : cases) {
    const std::string name = c.reported.value_or("<none>");
    // Keeps missing text apart from empty text: nullopt stays nullopt, while "" becomes a present
    // but empty view. The view points into the row, which outlives the calls below.
    const std::optional<std::string_view> reported =
        c.reported ? std::optional<std::string_view>(*c.reported) : std::nullopt;
    std::vector<std::string> heard;
    // Shows that a hook's refusal is final: even a readable address does not pass.
    const NavigationHook refusing = [&heard](const PageRequest& request) {
      heard.emplace_back(request.address.href());
      return false;
    };
    const NavigationHook allowing = [&heard](const PageRequest& request) {
      heard.emplace_back(request.address.href());
      return true;
    };
    EXPECT_FALSE(judge_navigation({.address = reported}, refusing)) << name;
    EXPECT_EQ(judge_navigation({.address = reported}, allowing), c.readable) << name;
    EXPECT_EQ(judge_navigation({.address = reported}, {}), c.readable) << "without a hook, " << name;
    // Two of the three navigation calls carry a hook and each notes one address, so a readable row
    // leaves 2 entries and an unreadable one 0.
    EXPECT_EQ(heard.size(), c.readable ? 2u : 0u) << "the hook hears only parsed addresses, " << name;

    // Emptied before each kind of judgement, because the hooks share one list and the checks
    // compare its whole content.
    heard.clear();
    const NewWindowHook allow_window = [&heard](const PageRequest& request) {
      heard.emplace_back(request.address.href());
      return NewWindowAnswer::allow;
    };
    const NewWindowJudgement judged = judge_new_window({.address = reported}, allow_window);
    EXPECT_EQ(judged.answer, c.readable ? NewWindowAnswer::allow : NewWindowAnswer::deny) << name;
    EXPECT_EQ(judged.address.has_value(), c.readable) << name;
    // Unreadable rows have no address to dereference. For the others the hook must have heard
    // exactly the address that the judgement returns.
    if (judged.address) {
      EXPECT_EQ(heard, std::vector<std::string>{std::string(judged.address->href())});
    }
    EXPECT_EQ(judge_new_window({.address = reported}, {}).answer, NewWindowAnswer::deny) << "without a hook, " << name;

    heard.clear();
    const NotificationHook may_notify = [&heard](const url::Url& origin) {
      heard.emplace_back(origin.href());
      return true;
    };
    EXPECT_EQ(judge_notification_permission(c.reported, may_notify), c.readable) << name;
    EXPECT_EQ(heard.size(), c.readable ? 1u : 0u) << "the hook hears only parsed origins, " << name;
    EXPECT_FALSE(judge_notification_permission(c.reported, {})) << "without a hook, " << name;
  }
}

// The judgements must pass on both facts unchanged. The same hooks serve both rounds, so a flag
// fixed at either value would fail in one of them.
TEST(AddressJudgement, TheHooksHearWhetherTheLearnerStartedTheRequestAndWhichViewAsks) {
  struct Heard {
    bool user_initiated;
    std::uint64_t view;
  };
  std::vector<Heard> heard;
  const NavigationHook navigation = [&heard](const PageRequest& request) {
    heard.push_back({request.user_initiated, request.view});
    return true;
  };
  const NewWindowHook new_window = [&heard](const PageRequest& request) {
    heard.push_back({request.user_initiated, request.view});
    return NewWindowAnswer::deny;
  };
  for (const bool learners : {true, false}) {
    heard.clear();
    // A fresh number each round, so a number kept from the round before would not match.
    const std::uint64_t view = new_view_number();
    EXPECT_TRUE(
        judge_navigation({.address = "https://example.com/", .user_initiated = learners, .view = view}, navigation));
    (void)judge_new_window({.address = "https://example.com/", .user_initiated = learners, .view = view}, new_window);
    // One entry from the navigation and one from the window; the loop below would pass on an empty
    // list without this check.
    ASSERT_EQ(heard.size(), 2u);
    for (const Heard& h : heard) {
      EXPECT_EQ(h.user_initiated, learners);
      EXPECT_EQ(h.view, view);
    }
  }
  EXPECT_NE(new_view_number(), new_view_number()) << "each view a number of its own";
}

TEST(AddressJudgement, NotificationsAreAskedForTheOriginOfTheAskingDocumentAndAnOpaqueOneIsRefused) {
  std::vector<std::string> heard;
  const NotificationHook may_notify = [&heard](const url::Url& origin) {
    heard.emplace_back(origin.href());
    return true;
  };
  // The hook hears the origin alone: path, query and fragment are dropped, while the port 8443
  // stays because it is not the default for https.
  EXPECT_TRUE(judge_notification_permission("https://dars.qorvelan.uz:8443/testlar?id=3#savol", may_notify));
  EXPECT_TRUE(judge_notification_permission("https://qorvelan.uz", may_notify));
  // The hook would say yes, so a refusal here can only come from the judgement. The list below,
  // with two entries for four calls, confirms that it was not asked.
  EXPECT_FALSE(judge_notification_permission("data:text/html,<p>x", may_notify));
  EXPECT_FALSE(judge_notification_permission("about:blank", may_notify));
  EXPECT_EQ(heard, (std::vector<std::string>{"https://dars.qorvelan.uz:8443/", "https://qorvelan.uz/"}));
}

// Such an address names no host to judge, so the hook is asked about an origin instead: the
// opener's for about:blank and data:, the one written inside the address for blob:. Where neither
// gives an https origin, the window is refused without asking.
TEST(AddressJudgement, AWindowWithADocumentThePageMadeIsJudgedByTheOriginItCarries) {
  constexpr std::string_view kService = "https://qorvelan.uz/imtihon/natija?id=7";
  struct Case {
    std::string requested;
    std::optional<std::string> opener;
    std::optional<std::string> judged;  // what the hook is asked about; nullopt: refused unasked
  } const cases[] = {
      // window.open(), then the page fills the window or sends it on.
      {"about:blank", std::string(kService), "https://qorvelan.uz/"},
      // window.open(URL.createObjectURL(certificate)): the blob's own origin, whoever opens it.
      {"blob:https://qorvelan.uz/1b9d6bcd-bbfd-4b2d-9b5d-ab8dfbbd4bed", std::string(kService), "https://qorvelan.uz/"},
      {"blob:https://reklama.example.com/0f8fad5b", std::string(kService), "https://reklama.example.com/"},
      {"data:application/pdf;base64,JVBERi0=", std::string("https://dars.qorvelan.uz/x"), "https://dars.qorvelan.uz/"},
      // No origin the hook could judge: the program's own pages, plain http, an opaque blob, no opener.
      {"about:blank", std::string("http://qorvelan.localhost/index.html"), std::nullopt},
      {"about:blank", std::string("http://qorvelan.uz/"), std::nullopt},
      {"blob:null/0f8fad5b", std::string(kService), std::nullopt},
      {"about:blank", std::nullopt, std::nullopt},
      {"about:blank", std::string("not an address"), std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<std::string> heard;
    const NewWindowHook allow = [&heard](const PageRequest& request) {
      heard.emplace_back(request.address.href());
      EXPECT_TRUE(request.user_initiated) << "what else the request says goes with the origin";
      EXPECT_EQ(request.view, 3u);
      return NewWindowAnswer::allow;
    };
    std::optional<std::string_view> opener;
    if (c.opener) opener = *c.opener;
    const NewWindowJudgement judged =
        judge_new_window({.address = c.requested, .user_initiated = true, .view = 3}, allow, opener);
    // The address is returned even when the window is refused, so it says only that the text was
    // readable; callers must go by the answer.
    ASSERT_TRUE(judged.address.has_value()) << c.requested;
    EXPECT_EQ(judged.address->href(), c.requested) << "the window is for the requested document";
    EXPECT_EQ(judged.answer, c.judged ? NewWindowAnswer::allow : NewWindowAnswer::deny) << c.requested;
    EXPECT_EQ(heard, c.judged ? std::vector<std::string>{*c.judged} : std::vector<std::string>{}) << c.requested;
  }
  // Any other address is the hook's, as without an opener.
  std::vector<std::string> heard;
  // Refuses both requests below, so what differs between them is only what it hears: the full
  // address for the https page, the opener's origin for about:blank.
  const NewWindowHook deny = [&heard](const PageRequest& request) {
    heard.emplace_back(request.address.href());
    return NewWindowAnswer::deny;
  };
  EXPECT_EQ(judge_new_window({.address = "https://qorvelan.uz/a"}, deny, kService).answer, NewWindowAnswer::deny);
  EXPECT_EQ(judge_new_window({.address = "about:blank"}, deny, kService).answer, NewWindowAnswer::deny);
  EXPECT_EQ(heard, (std::vector<std::string>{"https://qorvelan.uz/a", "https://qorvelan.uz/"}));
  // Sharing the scheme is not enough: about:srcdoc is not taken for about:blank. Each text must
  // parse, since value() is called on the result unchecked.
  for (const char* other : {"about:srcdoc", "https://qorvelan.uz/", "javascript:void(0)", "file:///C:/x"}) {
    EXPECT_FALSE(made_by_opener(url::parse(other).value())) << other;
  }
}

}  // namespace
}  // namespace qv::framework
