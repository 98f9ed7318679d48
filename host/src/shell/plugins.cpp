#include "shell/plugins.hpp"

#include "shell/link_policy_scripts.hpp"

namespace qv::shell {

framework::Plugin opener_plugin(bool handle_link_clicks) {
  std::vector<std::string> scripts;
  if (handle_link_clicks) scripts.emplace_back(opener_click_script());
  return {.name = "opener", .options = {{"handle_link_clicks", handle_link_clicks}}, .page_scripts = std::move(scripts)};
}

framework::Plugin shell_plugin() {
  return {.name = "shell", .options = nlohmann::json::object(), .page_scripts = {std::string(shell_click_script())}};
}

framework::Plugin autostart_plugin(std::vector<std::string> arguments) {
  // The launcher kind only matters on other desktop systems; the first option is kept.
  return {.name = "autostart",
          .options = {{"arguments", std::move(arguments)}, {"launcher", "first"}},
          .page_scripts = {}};
}

}  // namespace qv::shell
