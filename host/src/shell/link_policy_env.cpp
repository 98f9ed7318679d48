/*
 * Writes the link policy's lines through base::write_line and queues a hand-off with
 * framework::after_event, so the opener runs outside the hook; an address the opener refuses
 * becomes one line on standard error.
 */
#include "shell/link_policy_env.hpp"

#include <utility>

#include "base/diagnostics.hpp"
#include "desktop/open_external.hpp"
#include "framework/platform.hpp"
#include "framework/window/hooks.hpp"

namespace qv::shell {

SystemLinkEnv::SystemLinkEnv(Opener open, Clock clock) : open_(std::move(open)), clock_(std::move(clock)) {
  if (!open_) open_ = [](std::string_view address) { return desktop::open_external(address, std::nullopt); };
}

void SystemLinkEnv::info(std::string_view line) { base::write_line(base::Stream::out, line); }

void SystemLinkEnv::failure(std::string_view line) { base::write_line(base::Stream::err, line); }

void SystemLinkEnv::hand_off(std::string_view address, std::string_view failure_label) {
  // The closure owns copies of the opener and both texts: the views may dangle by the time it
  // runs, and so may this object, which main_window.cpp makes as a local of the hook.
  framework::after_event([open = open_, address = std::string(address), label = std::string(failure_label)] {
    if (auto opened = open(address); !opened) {
      base::write_line(base::Stream::err, hand_off_failure_line(label, opened.error()));
    }
  });
}

}  // namespace qv::shell
