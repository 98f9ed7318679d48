#include "shell/link_policy_env.hpp"

#include "base/diagnostics.hpp"
#include "desktop/open_external.hpp"

namespace qv::shell {

void SystemLinkEnv::info(std::string_view line) { base::write_line(base::Stream::out, line); }

void SystemLinkEnv::failure(std::string_view line) { base::write_line(base::Stream::err, line); }

tl::expected<void, std::string> SystemLinkEnv::hand_off(std::string_view address) {
  return desktop::open_external(address, std::nullopt);
}

}  // namespace qv::shell
