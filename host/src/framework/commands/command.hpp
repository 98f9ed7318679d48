#pragma once
// Page commands as their handlers see them: the request, the handler, and the plug-ins that bring
// handlers of their own.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definition/application_context.hpp"
#include "framework/bridge/call.hpp"

namespace qv::framework {

// The framework's own version, reported to pages by the app group's framework-version command.
inline constexpr std::string_view kFrameworkVersion = "1.0.0";

// One page command as a handler receives it. References stay valid while the handler runs.
struct CommandRequest {
  std::string_view name;                         // own commands: the whole name; plug-ins: the part after "|"
  const CallPayload& payload;
  const PageCall& call;                          // the call as the web view reported it
  const definition::ApplicationContext& context;
  const definition::Grant* grant = nullptr;      // the grant that admitted a plug-in command; null for own
};

// Answers a command, or std::nullopt when the handler does not know it. Plug-in handlers run on a
// command worker thread, own-command handlers on the loop thread; both must be safe to call
// concurrently with themselves.
using CommandHandler = std::function<std::optional<CallAnswer>(const CommandRequest&)>;

// A plug-in as the builder registers it. Its commands and page script are added by the plug-in.
struct Plugin {
  std::string name;
  std::vector<std::string> page_scripts;  // injected into every top-level document
  CommandHandler commands;                // "plugin:<name>|<command>"; empty: the plug-in has no commands
};

}  // namespace qv::framework
