#pragma once
// The hooks' effects in the running program: lines on standard output and standard error, and the
// hand-off through the system, carried out from the loop once the engine's event has been answered
// (the system may take its time or show a window of its own, which the engine's handlers must not).

#include <functional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "shell/link_policy.hpp"

namespace qv::shell {

class SystemLinkEnv final : public LinkEnv {
 public:
  using Opener = std::function<tl::expected<void, std::string>(std::string_view address)>;
  using Clock = std::function<PacingClock::time_point()>;

  // `open`: what hands an address to the system; the system's registered handler by default.
  // `clock`: what the pacing goes by; the steady clock by default.
  explicit SystemLinkEnv(Opener open = {}, Clock clock = {});

  void info(std::string_view line) override;
  void failure(std::string_view line) override;
  void hand_off(std::string_view address, std::string_view failure_label) override;
  [[nodiscard]] PacingClock::time_point now() override { return clock_ ? clock_() : PacingClock::now(); }

 private:
  Opener open_;
  Clock clock_;
};

}  // namespace qv::shell
