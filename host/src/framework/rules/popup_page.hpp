#pragma once
// What a window a page opened does when its page is gone (its render process ended, or it stopped
// answering for long): the page is loaded again once; gone again, the engine's own page stays, with a
// line. The program's own rule for the main window counts that window's page only.

#include "framework/window/hooks.hpp"

namespace qv::framework {

class PopupPageGone {
 public:
  [[nodiscard]] RecoveryPlan decide(const WebProcessGone& gone);

 private:
  bool reloaded_ = false;
};

}  // namespace qv::framework
