#pragma once
// The host side of a page call after the bridge has decoded it: call-key check, caller
// classification, the permission check, and the hand-over to the own-command handler or a plug-in.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "definition/application_context.hpp"
#include "framework/commands/acl.hpp"
#include "framework/commands/call_repeats.hpp"
#include "framework/commands/command.hpp"
#include "framework/bridge/call.hpp"
#include "framework/commands/workers.hpp"
#include "url/url.hpp"

namespace qv::framework {

// 16 bytes from the OS random source in Z85: 20 characters, drawn once per run.
[[nodiscard]] tl::expected<std::string, std::string> make_call_key();

// A command name taken apart: "plugin:<plugin>|<command>", or an own command.
struct CommandName {
  bool is_plugin = false;
  std::string_view plugin;   // up to the first "|" (all of the rest when there is none)
  std::string_view command;  // after the first "|"; empty without one; the whole name for own commands
};
[[nodiscard]] CommandName split_command_name(std::string_view full_name);

struct DispatcherSetup {
  std::shared_ptr<const definition::ApplicationContext> context;
  std::string call_key;
  std::vector<url::Url> local_bases;  // see classify_caller
  std::vector<Plugin> plugins;        // name and commands are used
  CommandHandler own_commands;
  std::size_t workers = 2;
  // Receives diagnostic messages (without prefix); null writes them to standard error.
  std::function<void(std::string_view)> report;
};

// Thread rules: dispatch() is called on the loop thread. Own commands are answered before it
// returns; plug-in commands are answered later from a worker thread. The responder is called at most
// once, and never for a dropped call. A call with the key that repeats an earlier call of its document
// (call_repeats.hpp) is not run again.
class Dispatcher {
 public:
  explicit Dispatcher(DispatcherSetup setup);

  void dispatch(PageCall call, Responder respond) const;

 private:
  void run_plugin_command(const CommandHandler& handler, std::size_t command_offset, const PageCall& call,
                          const definition::Grant* grant, const Responder& respond) const;

  std::shared_ptr<const definition::ApplicationContext> context_;
  std::string call_key_;
  std::vector<url::Url> local_bases_;
  std::map<std::string, CommandHandler, std::less<>> plugins_;
  CommandHandler own_commands_;
  std::function<void(std::string_view)> report_;
  mutable CallRepeats repeats_;  // loop thread only, as dispatch() is
  std::unique_ptr<WorkerPool> workers_;  // last: joined first, while the rest is still alive
};

// Two to four workers, depending on the machine.
[[nodiscard]] std::size_t default_worker_count();

}  // namespace qv::framework
