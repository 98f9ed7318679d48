/*
 * Answers the page's questions about the application from the request's context, the bundle marker
 * and the framework's version constant. `app_plugin` binds each command name to a function here,
 * and the two listener commands are forwarded to the listener registry.
 */
#include "shell/app_commands.hpp"

#include <string>

#include "definition/bundle_type.hpp"
#include "framework/commands/command_table.hpp"
#include "shell/app_listeners.hpp"

namespace qv::shell {

namespace {

using framework::CallAnswer;
using framework::CommandRequest;

CallAnswer name(const CommandRequest& request) { return CallAnswer::success(std::string(request.context.package.name)); }

CallAnswer version(const CommandRequest& request) {
  return CallAnswer::success(request.context.package.version.to_string());
}

CallAnswer identifier(const CommandRequest& request) {
  return CallAnswer::success(std::string(request.context.identity.identifier));
}

CallAnswer bundle_type(const CommandRequest&) {
  // The bundle type is read from the marker in the executable at each call, and an unreadable
  // marker becomes JSON null in a successful answer, so the page need not treat it as an error.
  const auto type = definition::read_bundle_marker(definition::executable_bundle_marker());
  if (!type) return CallAnswer::success(nullptr);
  return CallAnswer::success(std::string(definition::bundle_type_name(*type)));
}

CallAnswer framework_version(const CommandRequest&) {
  return CallAnswer::success(std::string(framework::kFrameworkVersion));
}

// Serves both listener names: the registry gets the request's name along with the call and tells
// adding from removing by it.
std::optional<CallAnswer> listener(const CommandRequest& request) {
  return handle_listener_command(request.name, request.call);
}

}  // namespace

framework::Plugin app_plugin() {
  return {.name = "app",
          .page_scripts = {},
          .commands = framework::command_table({{"name", &name},
                                                {"version", &version},
                                                {"identifier", &identifier},
                                                {"bundle_type", &bundle_type},
                                                {"framework_version", &framework_version},
                                                {"register_listener", &listener},
                                                {"remove_listener", &listener}})};
}

}  // namespace qv::shell
