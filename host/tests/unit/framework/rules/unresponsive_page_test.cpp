/*
 * Checks when a run of "unresponsive" reports is long enough to fail a page. Each case plays timed
 * steps into a fresh UnresponsivePage, which gets the time from the caller and so needs no real
 * waiting. report() returns true at the moment of failure, and answered() ends the run in
 * progress.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "framework/rules/unresponsive_page.hpp"

namespace {

using namespace std::chrono_literals;
using qv::framework::UnresponsiveClock;
using qv::framework::UnresponsivePage;

const UnresponsiveClock::time_point kStart = UnresponsiveClock::time_point{} + 1000h;

// A run fails once a report comes 20 s or more after the run's first one, provided no gap exceeds
// 15 s. With reports at 10 s and 26 s the gap is 16 s, so 26 s becomes the new start and the
// failure moves to 46 s.
TEST(UnresponsivePage, FailsThePageOnlyAfterTwentySecondsOfReportsInARow) {
  // One step: a report at a time since the start (true: the report's expected answer), or the page
  // showing it works (`answered`).
  struct Step {
    UnresponsiveClock::duration at;
    // For an answering step `at` only places it for the reader, since answered() takes no time.
    bool answered = false;
    bool fails = false;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"a single report", {{0s}}},
      {"reports every five seconds fail at twenty",
       {{0s}, {5s}, {10s}, {15s}, {20s, false, true}}},
      {"just short of the limit", {{0s}, {5s}, {10s}, {15s}, {19999ms}}},
      {"reports every ten seconds still make a run", {{0s}, {10s}, {20s, false, true}}},
      {"a silence longer than the gap starts over",
       {{0s}, {5s}, {10s}, {26s}, {30s}, {35s}, {40s}, {45s}, {46s, false, true}}},
      {"a silence just at the gap continues the run", {{0s}, {15s}, {20s, false, true}}},
      {"the page answering in between starts over",
       {{0s}, {5s}, {10s}, {12s, true}, {15s}, {20s}, {25s}, {30s}, {35s, false, true}}},
      {"after a failure the next report starts a new run",
       {{0s}, {10s}, {20s, false, true}, {25s}, {35s}, {45s, false, true}}},
      {"a clock that goes back starts over", {{30s}, {10s}, {25s}, {30s, false, true}}},
  };
  for (const auto& c : cases) {
    UnresponsivePage page;
    for (const Step& step : c.steps) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(step.at).count();
      if (step.answered) {
        page.answered();
        continue;
      }
      EXPECT_EQ(page.report(kStart + step.at), step.fails) << c.what << ", report at " << ms << " ms";
    }
  }
}

}  // namespace
