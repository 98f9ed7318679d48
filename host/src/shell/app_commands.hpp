#pragma once
// The app group of page commands ("plugin:app|..."): what the application is and how it was packaged.

#include "framework/commands/command.hpp"

namespace qv::shell {

// name, version, identifier, bundle_type (null when unpackaged), framework_version, and
// register_listener / remove_listener (see app_listeners.hpp).
[[nodiscard]] framework::Plugin app_plugin();

}  // namespace qv::shell
