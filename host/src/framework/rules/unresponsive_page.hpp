#pragma once
// When a page that does not answer counts as failed. The engine reports a busy page again every few
// seconds while its script runs; a long script on a slow machine is no crash, and the page may well
// come back. Only a run of reports that has gone on for kUnresponsiveLimit fails the page. Pure rule
// over the caller's clock.

#include <chrono>
#include <optional>

namespace qv::framework {

using UnresponsiveClock = std::chrono::steady_clock;

// 20 s: the first report itself comes only once the page has already kept the user waiting, so the
// page has been frozen for well over 20 s when this runs out; legitimate work on a slow machine (a
// test's scoring script, a large page's layout) finishes well within that, while a learner in front of
// a frozen window starts closing the program after about half a minute, and the page should be back
// before that.
inline constexpr std::chrono::seconds kUnresponsiveLimit{20};
// Reports of one run come a few seconds apart; a longer silence means the page answered in between,
// and the next report starts a new run.
inline constexpr std::chrono::seconds kUnresponsiveReportGap{15};

class UnresponsivePage {
 public:
  // A report that the page does not answer. True when the run it belongs to has lasted
  // kUnresponsiveLimit: the page counts as failed, and the next report starts a new run.
  [[nodiscard]] bool report(UnresponsiveClock::time_point now);

  // The page showed it works (a load completed, a new page process): the run ends.
  void answered() { run_.reset(); }

 private:
  struct Run {
    UnresponsiveClock::time_point first;
    UnresponsiveClock::time_point last;
  };
  std::optional<Run> run_;
};

}  // namespace qv::framework
