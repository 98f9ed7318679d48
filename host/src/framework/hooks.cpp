#include "framework/hooks.hpp"

#include <memory>

#include "framework/backend.hpp"

namespace qv::framework {

void after_event(std::function<void()> work) {
  // Queued behind the event being handled. A loop that no longer runs raises no events either; the work
  // is done at once rather than lost.
  auto shared = std::make_shared<std::function<void()>>(std::move(work));
  if (!backend::post_to_loop([shared] { (*shared)(); })) (*shared)();
}

}  // namespace qv::framework
