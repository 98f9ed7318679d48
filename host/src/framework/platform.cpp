#include "framework/platform.hpp"

#include <memory>
#include <utility>

// Written once over the two primitives every backend provides.

namespace qv::framework::backend {

Delivery deliver_on_loop(std::function<void()> work) {
  if (on_loop_thread()) {
    work();
    return Delivery::ran;
  }
  return post_to_loop(std::move(work)) ? Delivery::queued : Delivery::refused;
}

}  // namespace qv::framework::backend

namespace qv::framework {

void after_event(std::function<void()> work) {
  // Queued behind the event being handled. A loop that no longer runs raises no events either; the work
  // is done at once rather than lost.
  auto shared = std::make_shared<std::function<void()>>(std::move(work));
  if (!backend::post_to_loop([shared] { (*shared)(); })) (*shared)();
}

}  // namespace qv::framework
