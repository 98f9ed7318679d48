#include "framework/rules/page_retry.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qv::framework {
namespace {

constexpr std::string_view kFailed = "https://qorvelan.uz/darslar?bob=2";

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

TEST(NetworkReturn, OnlyReachabilityThatAppearsWhereItWasAbsentCounts) {
  NetworkReturn unknown_at_start;
  EXPECT_FALSE(unknown_at_start.reaching());
  EXPECT_TRUE(unknown_at_start.report(true));    // appeared
  EXPECT_FALSE(unknown_at_start.report(true));   // another adapter changed: nothing new
  EXPECT_FALSE(unknown_at_start.report(false));  // gone
  EXPECT_FALSE(unknown_at_start.reaching());
  EXPECT_TRUE(unknown_at_start.report(true));    // back again

  NetworkReturn reaching_at_start(true);
  EXPECT_FALSE(reaching_at_start.report(true));
  EXPECT_TRUE(reaching_at_start.reaching());
}

}  // namespace
}  // namespace qv::framework
