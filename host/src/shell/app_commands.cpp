#include "shell/app_commands.hpp"

#include <string>

#include "definition/bundle_type.hpp"
#include "shell/app_listeners.hpp"

namespace qv::shell {

namespace {

nlohmann::json bundle_type_reply() {
  const auto type = definition::read_bundle_marker(definition::executable_bundle_marker());
  if (!type) return nullptr;
  return std::string(definition::bundle_type_name(*type));
}

}  // namespace

std::optional<framework::CallAnswer> handle_app_command(const framework::CommandRequest& request) {
  using framework::CallAnswer;
  const auto& context = request.context;
  if (request.name == "name") return CallAnswer::success(std::string(context.package.name));
  if (request.name == "version") return CallAnswer::success(context.package.version.to_string());
  if (request.name == "identifier") return CallAnswer::success(std::string(context.identity.identifier));
  if (request.name == "bundle_type") return CallAnswer::success(bundle_type_reply());
  if (request.name == "framework_version") return CallAnswer::success(std::string(framework::kFrameworkVersion));
  return handle_listener_command(request.name, request.call);
}

framework::Plugin app_plugin() {
  return {.name = "app", .page_scripts = {}, .commands = &handle_app_command};
}

}  // namespace qv::shell
