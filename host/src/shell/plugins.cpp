/*
 * Builds the plug-ins and the command handlers behind them. The opener and shell handlers take the
 * JSON arguments out of the request, refuse raw bytes, call the desktop function and wrap its
 * result as a CallAnswer, so an error travels back as failure text. The autostart handlers ignore
 * the request and work on one record made up front. Making that record can fail, and
 * program_plugins then returns the error instead of a partial list.
 */
#include "shell/plugins.hpp"

#include <memory>

#include "definition/identity.hpp"
#include "desktop/autostart.hpp"
#include "desktop/opener.hpp"
#include "framework/commands/command_args.hpp"
#include "framework/commands/command_table.hpp"
#include "framework/window/window_plugin.hpp"
#include "shell/app_commands.hpp"
#include "shell/launch_mode.hpp"
#include "shell/link_policy_scripts.hpp"

namespace qv::shell {

namespace {

using framework::CallAnswer;
using framework::CommandRequest;

// For commands with no value to give back: success carries null, and an error keeps its text.
CallAnswer answer_null(const tl::expected<void, std::string>& done) {
  if (!done) return CallAnswer::failure(done.error());
  return CallAnswer::success(nullptr);
}

CallAnswer answer_json(tl::expected<nlohmann::json, std::string> result) {
  if (!result) return CallAnswer::failure(std::move(result.error()));
  return CallAnswer::success(std::move(*result));
}

// These commands read named members of an argument object; raw bytes carry none.
CallAnswer bytes_refused(std::string_view command, std::string_view key) {
  // The key is the member the command would have read, such as "url" for open_url, so the failure
  // text can be made for that command and member.
  return CallAnswer::failure(framework::bytes_payload_for_key(command, key));
}

CallAnswer open_url(const CommandRequest& request) {
  // get_if gives null when the payload is not JSON, so the check must stay ahead of the use of
  // *args.
  const auto* args = std::get_if<nlohmann::json>(&request.payload);
  if (args == nullptr) return bytes_refused(request.name, "url");
  // The scope is derived from the permissions in this request's context on each call, and an error
  // in it answers the command before opener_open_url is reached.
  auto scope = desktop::opener_scope(request.context.permissions);
  if (!scope) return CallAnswer::failure(std::move(scope.error()));
  return answer_json(desktop::opener_open_url(*args, *scope));
}

CallAnswer reveal_item_in_dir(const CommandRequest& request) {
  const auto* args = std::get_if<nlohmann::json>(&request.payload);
  if (args == nullptr) return bytes_refused(request.name, "paths");
  return answer_json(desktop::opener_reveal_item_in_dir(*args));
}

// Granted to no page by the permission table; kept so the plug-in is complete.
CallAnswer shell_open(const CommandRequest& request) {
  const auto* args = std::get_if<nlohmann::json>(&request.payload);
  if (args == nullptr) return bytes_refused(request.name, "path");
  return answer_json(desktop::shell_open(*args));
}

}  // namespace

framework::Plugin opener_plugin(bool handle_link_clicks) {
  std::vector<std::string> scripts;
  // With false the plug-in still answers both commands; it just brings no click script into the
  // page.
  if (handle_link_clicks) scripts.emplace_back(opener_click_script());
  return {.name = "opener",
          .page_scripts = std::move(scripts),
          .commands = framework::command_table({{"open_url", &open_url}, {"reveal_item_in_dir", &reveal_item_in_dir}})};
}

framework::Plugin shell_plugin() {
  return {.name = "shell",
          .page_scripts = {std::string(shell_click_script())},
          .commands = framework::command_table({{"open", &shell_open}})};
}

tl::expected<framework::Plugin, std::string> autostart_plugin(std::vector<std::string> arguments) {
  // Built once and shared read-only by every command worker.
  auto record = desktop::make_autostart_record(definition::kProductName, arguments);
  if (!record) return tl::unexpected(std::move(record.error()));
  // Each of the three handlers holds a share, so the record lives as long as the last of them,
  // well after this function has returned.
  auto shared = std::make_shared<const desktop::AutostartRecord>(std::move(*record));
  const auto enable = [shared](const CommandRequest&) { return answer_null(desktop::autostart_enable(*shared)); };
  const auto disable = [shared](const CommandRequest&) { return answer_null(desktop::autostart_disable(*shared)); };
  const auto is_enabled = [shared](const CommandRequest&) {
    auto enabled = desktop::autostart_is_enabled(*shared);
    // Being disabled is not a failure: the answer is success with true or false, and failure is
    // kept for a state that could not be determined.
    if (!enabled) return CallAnswer::failure(std::move(enabled.error()));
    return CallAnswer::success(*enabled);
  };
  return framework::Plugin{
      .name = "autostart",
      .page_scripts = {},
      .commands = framework::command_table({{"enable", enable}, {"disable", disable}, {"is_enabled", is_enabled}})};
}

tl::expected<std::vector<framework::Plugin>, std::string> program_plugins() {
  // Made first although it is registered last: it is the one plug-in here that can fail, and on
  // failure none of the others has been built.
  auto autostart = autostart_plugin({std::string(kAutostartFlag)});
  if (!autostart) return tl::unexpected(std::move(autostart.error()));
  std::vector<framework::Plugin> plugins;
  plugins.push_back(app_plugin());
  plugins.push_back(framework::window_plugin());
  plugins.push_back(opener_plugin(/*handle_link_clicks=*/true));
  plugins.push_back(shell_plugin());
  plugins.push_back(std::move(*autostart));
  return plugins;
}

}  // namespace qv::shell
