#include "shell/plugins.hpp"

namespace qv::shell {

framework::Plugin opener_plugin(bool handle_link_clicks) {
  return {.name = "opener", .options = {{"handle_link_clicks", handle_link_clicks}}, .page_scripts = {}};
}

framework::Plugin shell_plugin() { return {.name = "shell", .options = nlohmann::json::object(), .page_scripts = {}}; }

framework::Plugin autostart_plugin(std::vector<std::string> arguments) {
  // The launcher kind only matters on other desktop systems; the first option is kept.
  return {.name = "autostart",
          .options = {{"arguments", std::move(arguments)}, {"launcher", "first"}},
          .page_scripts = {}};
}

}  // namespace qv::shell
