/*
 * Checks how the shell answers a web content process that ends and a page load that fails, and
 * what its two built-in pages contain. An event struct goes into a decide function, which returns
 * a recovery plan and the line to log. For process ends the caller also passes the time and a
 * WebProcessCrashPolicy, which remembers earlier crashes between calls; a load failure is decided
 * from its struct alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "shell/recovery_policy.hpp"

namespace {

using namespace std::chrono_literals;
using qv::framework::LoadFailure;
using qv::framework::LoadFailureKind;
using qv::framework::RecoveryPlan;
using qv::framework::WebProcessEnd;
using qv::framework::WebProcessGone;
using qv::shell::RecoveryClock;
using qv::shell::WebProcessCrashPolicy;
using Response = WebProcessCrashPolicy::Response;

// Times are made up from this fixed point, so no test waits or reads the clock. It lies 1000 h
// after the epoch, so a default time_point is not within a minute of it.
const RecoveryClock::time_point kStart = RecoveryClock::time_point{} + 1000h;

TEST(WebProcessCrashPolicy, ReloadsOnceAndShowsTheErrorPageForAnotherEndWithinAMinute) {
  // Each end is measured from the one before it, whichever answer that one got. In the fourth row
  // 62 s is 1 s after the end at 61 s, so the page is shown, though 62 s have passed since the
  // first. In the fifth, 109 s is 59 s after the end at 50 s. A gap of exactly 60 s is already
  // outside the window.
  const struct {
    const char* what;
    std::vector<std::pair<RecoveryClock::duration, Response>> ends;  // time since start, expected
  } cases[] = {
      {"first end", {{0s, Response::reload}}},
      {"second just inside the minute", {{0s, Response::reload}, {59999ms, Response::show_error_page}}},
      {"second a minute later", {{0s, Response::reload}, {60s, Response::reload}}},
      {"the window runs from the latest end",
       {{0s, Response::reload}, {61s, Response::reload}, {62s, Response::show_error_page}}},
      {"the error page again while ends keep coming",
       {{0s, Response::reload}, {10s, Response::show_error_page}, {50s, Response::show_error_page},
        {109s, Response::show_error_page}}},
      {"calm again after the error page",
       {{0s, Response::reload}, {1s, Response::show_error_page}, {5min, Response::reload}}},
  };
  for (const auto& c : cases) {
    // A new policy for each row, because it keeps the time of the last end and would carry it into
    // the next row.
    WebProcessCrashPolicy policy;
    for (const auto& [at, expected] : c.ends) {
      EXPECT_EQ(policy.on_end(kStart + at), expected)
          << c.what << " at " << std::chrono::duration_cast<std::chrono::milliseconds>(at).count() << " ms";
    }
  }
}

TEST(WebProcessGoneDecision, ReloadsThenShowsTheStoppedPageWithOneLineEach) {
  WebProcessCrashPolicy policy;
  // The address has a query and a fragment, and the expected lines end at /testlar: both are
  // dropped before the address is logged.
  const WebProcessGone gone{.reason = WebProcessEnd::crashed, .address = "http://localhost:47301/testlar?javob=3#s"};

  const auto first = qv::shell::decide_web_process_gone(gone, policy, kStart);
  EXPECT_EQ(first.recovery.action, RecoveryPlan::Action::reload);
  EXPECT_EQ(first.line, "The page's web content process crashed; reloading http://localhost:47301/testlar");

  // The same policy 20 s later, so this end falls inside the minute.
  const auto second = qv::shell::decide_web_process_gone(gone, policy, kStart + 20s);
  EXPECT_EQ(second.recovery.action, RecoveryPlan::Action::show_page);
  EXPECT_EQ(second.recovery.html, qv::shell::page_stopped_html());
  // The stopped page sets no retry of its own, so a page that keeps crashing is not loaded again
  // without the user.
  EXPECT_FALSE(second.recovery.retry_every);
  EXPECT_FALSE(second.recovery.retry_when_online);
  EXPECT_EQ(second.line,
            "The page's web content process crashed again within a minute; showing the error page for "
            "http://localhost:47301/testlar");

  // The first policy already holds two ends; the reload wording needs one that has seen none.
  WebProcessCrashPolicy fresh;
  const auto memory = qv::shell::decide_web_process_gone(
      {.reason = WebProcessEnd::exceeded_memory_limit, .address = "https://qorvelan.uz/"}, fresh, kStart);
  EXPECT_EQ(memory.line, "The page's web content process exceeded its memory limit; reloading https://qorvelan.uz/");
}

TEST(WebProcessGoneDecision, APageThatStoppedAnsweringIsReloadedWithoutCountingAsACrash) {
  const WebProcessGone hung{.reason = WebProcessEnd::unresponsive, .address = "https://qorvelan.uz/imtihon?bilet=2"};
  const WebProcessGone crashed{.reason = WebProcessEnd::crashed, .address = "https://qorvelan.uz/imtihon?bilet=2"};
  // One policy serves the whole test, so any trace a hang left in it would change the answers to
  // the crashes below.
  WebProcessCrashPolicy policy;

  // Hung again and again: reloaded each time, never the stopped page.
  for (const auto at : {0s, 25s, 50s}) {
    const auto decision = qv::shell::decide_web_process_gone(hung, policy, kStart + at);
    EXPECT_EQ(decision.recovery.action, RecoveryPlan::Action::reload);
    EXPECT_EQ(decision.line, "The page's web content process stopped responding; reloading https://qorvelan.uz/imtihon");
  }
  // A crash right after a hang is the first crash: reloaded.
  EXPECT_EQ(qv::shell::decide_web_process_gone(crashed, policy, kStart + 55s).recovery.action,
            RecoveryPlan::Action::reload);
  // A hang between two crashes does not reset the crash rule either: the second crash shows the page.
  EXPECT_EQ(qv::shell::decide_web_process_gone(hung, policy, kStart + 70s).recovery.action,
            RecoveryPlan::Action::reload);
  // This is 25 s after the crash at 55 s, so the page is shown. Had the hangs counted, the crash
  // at 55 s would already have shown it, 5 s after the hang at 50 s.
  EXPECT_EQ(qv::shell::decide_web_process_gone(crashed, policy, kStart + 80s).recovery.action,
            RecoveryPlan::Action::show_page);
}

TEST(LoadFailureDecision, ShowsTheUnreachablePageForFailuresAndNothingForStoppedLoads) {
  const struct {
    LoadFailureKind kind;
    bool shows_page;
    std::string_view kind_text;
  } cases[] = {
      {LoadFailureKind::cancelled, false, ""},
      {LoadFailureKind::interrupted, false, ""},
      {LoadFailureKind::network, true, "network error"},
      {LoadFailureKind::tls, true, "certificate not accepted"},
      {LoadFailureKind::other, true, "load error"},
  };
  for (const auto& c : cases) {
    // The query stands for something that must stay out of the log; the expected line below stops
    // at /darslar.
    const LoadFailure failure{.kind = c.kind,
                              .address = "https://qorvelan.uz/darslar?token=s3cret",
                              .description = "Could not connect: Connection refused",
                              .page_shown = false};
    const auto decision = qv::shell::decide_load_failure(failure);
    const auto kind = static_cast<int>(c.kind);
    // For these kinds the plan leaves the engine to its own behaviour, and nothing is logged.
    if (!c.shows_page) {
      EXPECT_EQ(decision.recovery.action, RecoveryPlan::Action::engine_default) << kind;
      EXPECT_FALSE(decision.line) << kind;
      continue;
    }
    EXPECT_EQ(decision.recovery.action, RecoveryPlan::Action::show_page) << kind;
    EXPECT_EQ(decision.recovery.html, qv::shell::page_unreachable_html(c.kind)) << kind;
    EXPECT_EQ(decision.recovery.retry_every, std::chrono::milliseconds(30s)) << kind;
    EXPECT_TRUE(decision.recovery.retry_when_online) << kind;
    EXPECT_EQ(decision.recovery.retry_script, qv::shell::kUnreachableRetryScript) << "the page's own try, " << kind;
    EXPECT_EQ(decision.line, "Cannot load https://qorvelan.uz/darslar (" + std::string(c.kind_text) +
                                 "): Could not connect: Connection refused; showing the offline page")
        << kind;

    // A retry that fails while the page is already shown keeps the page and its retries, quietly.
    LoadFailure again = failure;
    // Only page_shown differs from the first failure. The plan must still carry the page and its
    // retry interval, while the line is empty, so an outage does not add a log line at every 30 s
    // try.
    again.page_shown = true;
    const auto retry = qv::shell::decide_load_failure(again);
    EXPECT_EQ(retry.recovery.action, RecoveryPlan::Action::show_page) << kind;
    EXPECT_TRUE(retry.recovery.retry_every) << kind;
    EXPECT_FALSE(retry.line) << kind;
  }
}

TEST(UnreachablePage, NamesTheKindOfFailureInUzbek) {
  const std::string network = qv::shell::page_unreachable_html(LoadFailureKind::network);
  const std::string tls = qv::shell::page_unreachable_html(LoadFailureKind::tls);
  const std::string other = qv::shell::page_unreachable_html(LoadFailureKind::other);
  for (const auto* page : {&network, &tls, &other}) {
    EXPECT_EQ(page->find("<!--SABAB-->"), std::string::npos) << "the reason slot is filled";
    EXPECT_NE(page->find("Xizmatga ulanib bo'lmadi"), std::string::npos);
  }
  EXPECT_NE(network.find("tarmoq"), std::string::npos);
  EXPECT_NE(tls.find("sertifikat"), std::string::npos);
  EXPECT_NE(network, tls);
  EXPECT_NE(network, other);
}

// Both pages are shown for a remote address, so they must not depend on anything but themselves. The
// offline page's own script only asks its address before loading it again (its button works without it).
TEST(BuiltInPages, AreSelfContainedUzbekDocumentsWithARetryLinkToTheFailedPage) {
  const std::pair<const char*, std::string> pages[] = {
      {"stopped", qv::shell::page_stopped_html()},
      {"unreachable", qv::shell::page_unreachable_html(LoadFailureKind::network)},
  };
  const std::regex csp(R"re(<meta http-equiv="Content-Security-Policy" content="default-src 'none'; )re");
  // Group 1 is the attribute, group 2 its value. The re delimiter is needed here: the pattern
  // contains a parenthesis followed by a quote, which would end a plain raw string.
  const std::regex reference(R"re((src|href|action)\s*=\s*"([^"]*)")re", std::regex::icase);
  for (const auto& [name, html] : pages) {
    // rfind with position 0 can match only at the very start, so this is a starts-with test.
    EXPECT_EQ(html.rfind("<!doctype html>", 0), 0u) << name;
    EXPECT_NE(html.find("<html lang=\"uz\">"), std::string::npos) << name;
    EXPECT_TRUE(std::regex_search(html, csp)) << name << ": a strict content security policy comes first";
    EXPECT_EQ(html.find("<script src"), std::string::npos) << name;
    // Wrapped in a string_view to compare the text; two const char pointers would compare
    // addresses.
    const bool scripted = std::string_view(name) == "unreachable";
    EXPECT_EQ(html.find("<script>") != std::string::npos, scripted) << name;
    // With default-src 'none', the inline script and its fetch of the page's own address each need
    // their own permission. The stopped page has no script and must not carry these permissions.
    EXPECT_EQ(html.find("script-src 'unsafe-inline'; connect-src 'self';") != std::string::npos, scripted) << name;
    if (scripted) {
      EXPECT_NE(html.find(R"(fetch(location.href, { cache: "no-store")"), std::string::npos) << "asked, never cached";
      EXPECT_NE(html.find("__qorvelanTryAgain"), std::string::npos) << "what the program's own tries run";
    }
    // Style sheets can load through url( and @import, which the attribute pattern below does not
    // see.
    EXPECT_EQ(html.find("url("), std::string::npos) << name;
    EXPECT_EQ(html.find("@import"), std::string::npos) << name;
    int links = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), reference); it != std::sregex_iterator(); ++it) {
      // An empty href resolves to the address the page is shown for, so following the link loads
      // the failed page again.
      EXPECT_EQ((*it)[2].str(), "") << name << ": only links to the page's own address, found " << (*it)[0];
      ++links;
    }
    // One match in total, and the next check shows it is the retry link, so no src or action is
    // present.
    EXPECT_EQ(links, 1) << name;
    EXPECT_NE(html.find(R"(href="">Qayta urinish</a>)"), std::string::npos) << name;
    // The parameter is unsigned because a signed char holds bytes from 0x80 up as negative
    // numbers, which would never pass the comparison.
    const auto non_ascii = std::find_if(html.begin(), html.end(), [](unsigned char c) { return c >= 0x80; });
    EXPECT_EQ(non_ascii, html.end()) << name << ": Uzbek in Latin script with plain apostrophes";
  }
}

}  // namespace
