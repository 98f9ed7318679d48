/*
 * Checks the decisions behind trying a failed page again. next_try maps a snapshot of the view to
 * a step and keeps nothing between calls, so a table of states covers it. ShownPageCommit and
 * NetworkReturn do keep state: the first follows the events after a page is served to tell whether
 * it became the view's document, the second turns repeated reachability reports into a single
 * signal. Their tests therefore feed events in order, and the order is what is being checked.
 */
#include "framework/rules/page_retry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::framework {
namespace {

constexpr std::string_view kFailed = "https://qorvelan.uz/darslar?bob=2";

// The cases fix an order of precedence. An empty retry address stops; a load under way waits; an
// uncommitted page is loaded whatever address is reported; a committed page at another address
// stops. Only then does has_script choose between run_script and load. Fragments are left out of
// the comparison, so "?bob=2#savol" still counts as "?bob=2".
TEST(PageRetry, EachStateGetsItsStep) {
  struct Case {
    std::string what;
    RetryState state;
    RetryStep step;
  } const cases[] = {
      {"no page shown", {.retry_address = "", .page_address = kFailed, .has_script = true, .page_committed = true},
       RetryStep::stop},
      {"the shown page with its script",
       {.retry_address = kFailed, .page_address = kFailed, .has_script = true, .page_committed = true},
       RetryStep::run_script},
      {"the shown page, its address with a fragment",
       {.retry_address = kFailed, .page_address = "https://qorvelan.uz/darslar?bob=2#savol", .has_script = true,
        .page_committed = true},
       RetryStep::run_script},
      {"the shown page without a script",
       {.retry_address = kFailed, .page_address = kFailed, .has_script = false, .page_committed = true},
       RetryStep::load},
      {"the learner went on",
       {.retry_address = kFailed, .page_address = "https://qorvelan.uz/testlar", .has_script = true,
        .page_committed = true},
       RetryStep::stop},
      {"a load on its way",
       {.retry_address = kFailed, .page_address = kFailed, .has_script = true, .page_committed = true,
        .loading = true},
       RetryStep::wait},
      {"the shown page never reached the view, another address still reported",
       {.retry_address = kFailed, .page_address = "https://qorvelan.uz/", .has_script = true,
        .page_committed = false},
       RetryStep::load},
      {"the shown page never reached the view, nothing reported",
       {.retry_address = kFailed, .page_address = "", .has_script = true, .page_committed = false},
       RetryStep::load},
      {"a load on its way before the shown page reached the view",
       {.retry_address = kFailed, .page_address = "", .has_script = true, .page_committed = false, .loading = true},
       RetryStep::wait},
  };
  for (const Case& c : cases) EXPECT_EQ(next_try(c.state), c.step) << c.what;
}

// After served(), the first decisive event settles the outcome: a normal document or a load that
// worked commits, while a failed load or an error page rules the commit out until the next
// served(). So {started, failed} stays committed, but {failed, started} does not.
TEST(ShownPageCommit, TheServedPageCommitsInEitherOrderOfItsEventsAndAFailedLoadNever) {
  enum Event { started, error_page_started, worked, failed };
  struct Case {
    std::string what;
    std::vector<Event> events;
    bool committed;
  } const cases[] = {
      {"served, nothing yet", {}, false},
      {"its document started", {started}, true},
      {"its document started, then its load worked", {started, worked}, true},
      {"its load worked before the engine told of its document", {worked, started}, true},
      {"its document started, then a picture failed its load", {started, failed}, true},
      {"its load failed before anything committed", {failed}, false},
      {"its load failed, then another document started", {failed, started}, false},
      {"an error page took its place", {error_page_started}, false},
      {"an error page took its place, then that load ended", {error_page_started, worked}, false},
  };
  for (const Case& c : cases) {
    ShownPageCommit commit;
    commit.served();
    for (const Event event : c.events) {
      // The argument tells whether the document is the engine's error page, so both kinds of start
      // go through the same call.
      if (event == started || event == error_page_started) commit.document_started(event == error_page_started);
      if (event == worked || event == failed) commit.load_ended(event == worked);
    }
    EXPECT_EQ(commit.committed(), c.committed) << c.what;
  }

  // Events before anything is served, and after the view went on, change nothing.
  ShownPageCommit commit;
  // No served() has come yet, so neither event has a page to commit.
  commit.document_started(false);
  commit.load_ended(true);
  EXPECT_FALSE(commit.committed());
  commit.served();
  commit.document_started(false);
  // Leaving must undo a commit already made, not just block later ones.
  commit.left();
  EXPECT_FALSE(commit.committed());
  // Served again: the earlier page's commit does not count for the new one.
  commit.served();
  commit.document_started(false);
  commit.served();
  EXPECT_FALSE(commit.committed());
}

// report() returns true only on the change from absent to present, while reaching() gives the
// current state. A default-constructed object counts as absent, so its first positive report is
// already a return.
TEST(NetworkReturn, OnlyReachabilityThatAppearsWhereItWasAbsentCounts) {
  NetworkReturn unknown_at_start;
  EXPECT_FALSE(unknown_at_start.reaching());
  EXPECT_TRUE(unknown_at_start.report(true));    // appeared
  EXPECT_FALSE(unknown_at_start.report(true));   // another adapter changed: nothing new
  EXPECT_FALSE(unknown_at_start.report(false));  // gone
  EXPECT_FALSE(unknown_at_start.reaching());
  EXPECT_TRUE(unknown_at_start.report(true));    // back again

  // Starting as reachable makes the same first report no news, so no retry signal comes from a
  // connection that was there all along.
  NetworkReturn reaching_at_start(true);
  EXPECT_FALSE(reaching_at_start.report(true));
  EXPECT_TRUE(reaching_at_start.reaching());
}

}  // namespace
}  // namespace qv::framework
