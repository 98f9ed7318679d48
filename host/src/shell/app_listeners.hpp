#pragma once
// Application-event listeners that pages register with "plugin:app|register_listener": the page's
// callback identifier per window and event. This program emits no application events; the registry
// keeps what pages ask for so an event can reach them, and forgets it on removal.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/bridge/call.hpp"

namespace qv::shell {

// register_listener / remove_listener with arguments {event: string, handler: callback identifier};
// nothing for other commands. Safe from any thread.
[[nodiscard]] std::optional<framework::CallAnswer> handle_listener_command(std::string_view command,
                                                                          const framework::PageCall& call);

// How many handlers `window` has for `event`; the tests read it, as an emitter would.
[[nodiscard]] std::size_t listener_count(std::string_view window, std::string_view event);

}  // namespace qv::shell
