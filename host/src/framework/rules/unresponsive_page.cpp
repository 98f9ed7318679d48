#include "framework/rules/unresponsive_page.hpp"

namespace qv::framework {

bool UnresponsivePage::report(UnresponsiveClock::time_point now) {
  // A clock that went back (it does not, but a report must never fail a page by it) starts over too.
  if (!run_ || now < run_->last || now - run_->last > kUnresponsiveReportGap) run_ = Run{.first = now, .last = now};
  run_->last = now;
  if (now - run_->first < kUnresponsiveLimit) return false;
  run_.reset();
  return true;
}

}  // namespace qv::framework
