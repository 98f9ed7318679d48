#pragma once
// The hooks' effects in the running program: lines on standard output and standard error, and the
// hand-off through the system.

#include "shell/link_policy.hpp"

namespace qv::shell {

class SystemLinkEnv final : public LinkEnv {
 public:
  void info(std::string_view line) override;
  void failure(std::string_view line) override;
  tl::expected<void, std::string> hand_off(std::string_view address) override;
};

}  // namespace qv::shell
