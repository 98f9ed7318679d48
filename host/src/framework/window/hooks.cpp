#include "framework/window/hooks.hpp"

#include <memory>
#include <string>

#include "base/diagnostics.hpp"
#include "framework/platform.hpp"

namespace qv::framework {

void refuse_unreadable_address(UnreadableRequest request, std::optional<std::string_view> address) {
  const std::string shown = address ? "'" + std::string(*address) + "'" : std::string("(the web view gave none)");
  base::write_line(base::Stream::err, request == UnreadableRequest::navigation
                                          ? "Stopped a navigation to an address the program cannot read: " + shown
                                          : "Refused a new window for an address the program cannot read: " + shown);
}

void after_event(std::function<void()> work) {
  // Queued behind the event being handled. A loop that no longer runs raises no events either; the work
  // is done at once rather than lost.
  auto shared = std::make_shared<std::function<void()>>(std::move(work));
  if (!backend::post_to_loop([shared] { (*shared)(); })) (*shared)();
}

}  // namespace qv::framework
