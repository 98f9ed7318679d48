#pragma once
// The plug-ins the program registers, with the settings it gives them in code.

#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "framework/commands/command.hpp"

namespace qv::shell {

[[nodiscard]] framework::Plugin opener_plugin(bool handle_link_clicks);
[[nodiscard]] framework::Plugin shell_plugin();
// `arguments`: what the log-in entry passes to the program. Error: the running executable's path cannot
// be determined (OS error text).
[[nodiscard]] tl::expected<framework::Plugin, std::string> autostart_plugin(std::vector<std::string> arguments);

// Every plug-in the program registers, in the order it registers them: app, window, opener, shell and
// autostart. Error: as autostart_plugin.
[[nodiscard]] tl::expected<std::vector<framework::Plugin>, std::string> program_plugins();

}  // namespace qv::shell
