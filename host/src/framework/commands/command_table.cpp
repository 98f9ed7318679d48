/*
 * Wraps a list of named commands as a single CommandHandler and can read the names back out of a
 * plug-in's handler.
 */
#include "framework/commands/command_table.hpp"

#include <utility>

namespace qv::framework {

namespace {

struct CommandTable {
  std::vector<NamedCommand> commands;

  std::optional<CallAnswer> operator()(const CommandRequest& request) const {
    for (const NamedCommand& command : commands) {
      // With duplicate names the first entry wins, even if it returns nothing.
      if (command.name == request.name) return command.answer(request);
    }
    return std::nullopt;
  }
};

}  // namespace

CommandHandler command_table(std::vector<NamedCommand> commands) { return CommandTable{std::move(commands)}; }

std::vector<std::string> answered_commands(const Plugin& plugin) {
  std::vector<std::string> names;
  // target() gives null for an empty handler or one holding another type.
  if (const auto* table = plugin.commands.target<CommandTable>()) {
    for (const NamedCommand& command : table->commands) names.push_back(command.name);
  }
  return names;
}

}  // namespace qv::framework
