#pragma once
// The application builder and the running application: plug-ins, the page-command handler and the
// setup step are registered on the builder; build() takes the Application context.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "definition/application_context.hpp"
#include "framework/bridge/call.hpp"
#include "framework/commands/command.hpp"
#include "framework/scheme.hpp"

namespace qv::framework {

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
  [[nodiscard]] const PageCallSink& page_call_sink() const { return page_call_sink_; }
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
  std::shared_ptr<const Dispatcher> dispatcher_;  // shared with every copy of page_call_sink_
  PageCallSink page_call_sink_;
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
