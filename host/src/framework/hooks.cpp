#include "framework/hooks.hpp"

#include <memory>
#include <string>

#include "base/diagnostics.hpp"
#include "framework/backend.hpp"

namespace qv::framework {

void refuse_unreadable_address(std::string_view address) {
  base::write_line(base::Stream::err, "Refused an address that cannot be read: '" + std::string(address) + "'");
}

void after_event(std::function<void()> work) {
  // Queued behind the event being handled. A loop that no longer runs raises no events either; the work
  // is done at once rather than lost.
  auto shared = std::make_shared<std::function<void()>>(std::move(work));
  if (!backend::post_to_loop([shared] { (*shared)(); })) (*shared)();
}

}  // namespace qv::framework
