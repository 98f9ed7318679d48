#pragma once
// A plug-in's commands as a table by name. The dispatcher runs it as the plug-in's handler; the names
// it holds tell which commands the plug-in answers without running any of them.

#include <string>
#include <vector>

#include "framework/commands/command.hpp"

namespace qv::framework {

struct NamedCommand {
  std::string name;  // the part after "plugin:<plug-in>|"
  CommandHandler answer;
};

// A handler that runs the entry named like the request, compared byte for byte; nothing for other names.
[[nodiscard]] CommandHandler command_table(std::vector<NamedCommand> commands);

// The names in the table behind `plugin`'s handler, in table order; empty when its handler is not one
// made by command_table().
[[nodiscard]] std::vector<std::string> answered_commands(const Plugin& plugin);

}  // namespace qv::framework
