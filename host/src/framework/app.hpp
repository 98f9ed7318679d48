#pragma once
// The application builder and the running application: plug-ins, the page-command handler and the
// setup step are registered on the builder; build() takes the Application context.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "definition/application_context.hpp"
#include "framework/ipc.hpp"

namespace qv::framework {

// A plug-in as the builder registers it. Its commands and page script are added by the plug-in.
struct Plugin {
  std::string name;
  nlohmann::json options;             // the plug-in's own settings given in code
  std::vector<std::string> page_scripts;  // injected into every top-level document
};

// Own (non-plug-in) page commands. Answers true when it handled the command.
struct CommandRequest {
  std::string_view name;
};
using CommandHandler = std::function<bool(const CommandRequest&)>;

class App;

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

class App {
 public:
  // Runs the event loop; ends the process (status 0) when the last window has closed.
  [[noreturn]] void run();

  [[nodiscard]] const definition::ApplicationContext& context() const { return *context_; }
  [[nodiscard]] const std::vector<Plugin>& plugins() const { return plugins_; }
  // The run's call key and the receiver of page calls, shared by every window.
  [[nodiscard]] const std::string& call_key() const { return call_key_; }
  [[nodiscard]] const PageCallSink& page_call_sink() const { return page_calls_; }

 private:
  friend class AppBuilder;
  App() = default;
  std::shared_ptr<const definition::ApplicationContext> context_;
  std::vector<Plugin> plugins_;
  CommandHandler command_handler_;
  SetupStep setup_;
  std::string call_key_;
  PageCallSink page_calls_;
};

class AppBuilder {
 public:
  AppBuilder& plugin(Plugin plugin);
  AppBuilder& command_handler(CommandHandler handler);
  AppBuilder& setup(SetupStep step);
  // Error: the windowing system could not be prepared.
  [[nodiscard]] tl::expected<App, std::string> build(definition::ApplicationContext context) &&;

 private:
  std::vector<Plugin> plugins_;
  CommandHandler command_handler_;
  SetupStep setup_;
};

}  // namespace qv::framework
