/*
 * Allows one reload per object: the exchange reads and sets the flag together, and nothing clears
 * it, so later calls leave the page to the engine.
 */
#include "framework/rules/popup_page.hpp"

#include <utility>

#include "base/diagnostics.hpp"

namespace qv::framework {

RecoveryPlan PopupPageGone::decide(const WebProcessGone& gone) {
  if (!std::exchange(reloaded_, true)) return {.action = RecoveryPlan::Action::reload};
  base::write_line(base::Stream::err,
                   "The page of a window opened by the service stopped again (" + gone.address + "); it is left as it is");
  return {.action = RecoveryPlan::Action::engine_default};
}

}  // namespace qv::framework
