#pragma once
// The app group of page commands ("plugin:app|..."): what the application is and how it was packaged.

#include <optional>

#include "framework/command.hpp"

namespace qv::shell {

// name, version, identifier, bundle_type (null when unpackaged), framework_version, and
// register_listener / remove_listener (see app_listeners.hpp).
[[nodiscard]] std::optional<framework::CallAnswer> handle_app_command(const framework::CommandRequest& request);

[[nodiscard]] framework::Plugin app_plugin();

}  // namespace qv::shell
