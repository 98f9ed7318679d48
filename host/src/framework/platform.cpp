#include <utility>

#include "framework/platform.hpp"

namespace qv::framework::backend {

// Written once over the two primitives every backend provides.
Delivery deliver_on_loop(std::function<void()> work) {
  if (on_loop_thread()) {
    work();
    return Delivery::ran;
  }
  return post_to_loop(std::move(work)) ? Delivery::queued : Delivery::refused;
}

}  // namespace qv::framework::backend
