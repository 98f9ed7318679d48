#include "shell/plugins.hpp"

#include <memory>

#include "definition/identity.hpp"
#include "desktop/autostart.hpp"
#include "desktop/command_args.hpp"
#include "desktop/opener.hpp"
#include "shell/link_policy_scripts.hpp"

namespace qv::shell {

namespace {

framework::CallAnswer answer_null(const tl::expected<void, std::string>& done) {
  if (!done) return framework::CallAnswer::failure(done.error());
  return framework::CallAnswer::success(nullptr);
}

std::optional<framework::CallAnswer> autostart_command(const desktop::AutostartRecord& record,
                                                       std::string_view command) {
  if (command == "enable") return answer_null(desktop::autostart_enable(record));
  if (command == "disable") return answer_null(desktop::autostart_disable(record));
  if (command == "is_enabled") {
    auto enabled = desktop::autostart_is_enabled(record);
    if (!enabled) return framework::CallAnswer::failure(std::move(enabled.error()));
    return framework::CallAnswer::success(*enabled);
  }
  return std::nullopt;
}

framework::CallAnswer answer_json(tl::expected<nlohmann::json, std::string> result) {
  if (!result) return framework::CallAnswer::failure(std::move(result.error()));
  return framework::CallAnswer::success(std::move(*result));
}

// These commands read named members of an argument object; raw bytes carry none.
framework::CallAnswer bytes_refused(std::string_view command, std::string_view key) {
  return framework::CallAnswer::failure(desktop::bytes_payload_for_key(command, key));
}

// The opener's URL scope as the permission table holds it; no entry means nothing may be opened.
tl::expected<desktop::UrlScope, std::string> opener_scope(const definition::ApplicationContext& context) {
  const auto scope = context.permissions.global_scopes.find("opener");
  if (scope == context.permissions.global_scopes.end()) return desktop::UrlScope{};
  return desktop::url_scope_from_json(nlohmann::json(scope->second.allowed), nlohmann::json(scope->second.denied));
}

std::optional<framework::CallAnswer> opener_command(const framework::CommandRequest& request) {
  const auto* args = std::get_if<nlohmann::json>(&request.payload);
  if (request.name == "open_url") {
    if (args == nullptr) return bytes_refused(request.name, "url");
    auto scope = opener_scope(request.context);
    if (!scope) return framework::CallAnswer::failure(std::move(scope.error()));
    return answer_json(desktop::opener_open_url(*args, *scope));
  }
  if (request.name == "reveal_item_in_dir") {
    if (args == nullptr) return bytes_refused(request.name, "paths");
    return answer_json(desktop::opener_reveal_item_in_dir(*args));
  }
  return std::nullopt;
}

// Granted to no page by the permission table; kept so the plug-in is complete.
std::optional<framework::CallAnswer> shell_command(const framework::CommandRequest& request) {
  if (request.name != "open") return std::nullopt;
  const auto* args = std::get_if<nlohmann::json>(&request.payload);
  if (args == nullptr) return bytes_refused(request.name, "path");
  return answer_json(desktop::shell_open(*args));
}

}  // namespace

framework::Plugin opener_plugin(bool handle_link_clicks) {
  std::vector<std::string> scripts;
  if (handle_link_clicks) scripts.emplace_back(opener_click_script());
  return {.name = "opener",
          .page_scripts = std::move(scripts),
          .commands = &opener_command};
}

framework::Plugin shell_plugin() {
  return {.name = "shell",
          .page_scripts = {std::string(shell_click_script())},
          .commands = &shell_command};
}

tl::expected<framework::Plugin, std::string> autostart_plugin(std::vector<std::string> arguments) {
  // Built once and shared read-only by every command worker.
  auto record = desktop::make_autostart_record(definition::kProductName, arguments);
  if (!record) return tl::unexpected(std::move(record.error()));
  auto shared = std::make_shared<const desktop::AutostartRecord>(std::move(*record));
  return framework::Plugin{
      .name = "autostart",
      .page_scripts = {},
      .commands = [shared](const framework::CommandRequest& request) {
        return autostart_command(*shared, request.name);
      }};
}

}  // namespace qv::shell
