#pragma once
// The app group of page commands ("plugin:app|..."): what the application is and how it was packaged.

#include <optional>

#include "framework/app.hpp"

namespace qv::shell {

// name, version, identifier, bundle_type (null when unpackaged) and framework_version. The event
// listener commands are not provided: no page of this program listens to application events.
[[nodiscard]] std::optional<framework::CallAnswer> handle_app_command(const framework::CommandRequest& request);

[[nodiscard]] framework::Plugin app_plugin();

}  // namespace qv::shell
