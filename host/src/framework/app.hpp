#pragma once
// The application builder and the running application: plug-ins, the page-command handler and the
// setup step are registered on the builder; build() takes the Application context.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "definition/application_context.hpp"
#include "framework/ipc.hpp"
#include "framework/scheme.hpp"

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
  nlohmann::json options;             // the plug-in's own settings given in code
  std::vector<std::string> page_scripts;  // injected into every top-level document
  CommandHandler commands;            // "plugin:<name>|<command>"; empty: the plug-in has no commands
};

class App;
class Dispatcher;

// What the setup step receives: the application under construction.
class AppHandle {
 public:
  explicit AppHandle(const App& app) : app_(&app) {}
  [[nodiscard]] const definition::ApplicationContext& context() const;
  [[nodiscard]] const std::vector<Plugin>& plugins() const;
  [[nodiscard]] const App& app() const { return *app_; }

 private:
  const App* app_;
};

using SetupStep = std::function<void(AppHandle&)>;
// Told why the setup step failed (an exception escaped it); must end the process.
using SetupFailure = std::function<void(std::string_view message)>;

class App {
 public:
  // Runs the event loop; ends the process (status 0) when the last window has closed.
  [[noreturn]] void run();

  [[nodiscard]] const definition::ApplicationContext& context() const { return *context_; }
  [[nodiscard]] const std::vector<Plugin>& plugins() const { return plugins_; }
  // The run's call key and the receiver of page calls, shared by every window.
  [[nodiscard]] const std::string& call_key() const { return call_key_; }
  [[nodiscard]] const PageCallSink& page_call_sink() const { return page_calls_; }
  // Answers the content scheme for every window (the built-in front-end).
  [[nodiscard]] const SchemeHandler& content_handler() const { return content_handler_; }

 private:
  friend class AppBuilder;
  App() = default;
  [[noreturn]] void fail_setup(std::string_view message) const;
  std::shared_ptr<const definition::ApplicationContext> context_;
  std::vector<Plugin> plugins_;
  CommandHandler command_handler_;
  SetupStep setup_;
  SetupFailure setup_failed_;
  std::string call_key_;
  std::shared_ptr<const Dispatcher> dispatcher_;  // shared with every copy of page_calls_
  PageCallSink page_calls_;
  SchemeHandler content_handler_;
};

class AppBuilder {
 public:
  AppBuilder& plugin(Plugin plugin);
  AppBuilder& command_handler(CommandHandler handler);
  // Whatever escapes the setup step goes to on_failure, on both backends alike, instead of unwinding
  // into the windowing system's code.
  AppBuilder& setup(SetupStep step, SetupFailure on_failure);
  AppBuilder& content_handler(SchemeHandler handler);
  // Error: the windowing system could not be prepared, or no call key could be drawn.
  [[nodiscard]] tl::expected<App, std::string> build(definition::ApplicationContext context) &&;

 private:
  std::vector<Plugin> plugins_;
  CommandHandler command_handler_;
  SetupStep setup_;
  SetupFailure setup_failed_;
  SchemeHandler content_handler_;
};

}  // namespace qv::framework
