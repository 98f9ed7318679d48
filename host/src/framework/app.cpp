/*
 * Collects an application's parts in a builder, turns them into an App and runs the setup step
 * from the event loop. The builder's setters only store what they get; build() prepares the
 * backend, moves the parts over, draws the call key and creates the dispatcher, and the first step
 * that fails ends it with an error text. Page calls then reach the dispatcher through a sink that
 * shares ownership of it. An exception from the setup step ends the process.
 */
#include "framework/app.hpp"

#include <cstdlib>
#include <exception>
#include <system_error>

#include "framework/platform.hpp"
#include "framework/commands/dispatch.hpp"

namespace qv::framework {

namespace {

// Where this backend serves each registered scheme: the addresses of local content.
tl::expected<std::vector<url::Url>, std::string> registered_scheme_bases() {
  std::vector<url::Url> bases;
  for (std::string_view scheme : kRegisteredSchemes) {
    const std::string address = backend::scheme_base_address(scheme);
    auto parsed = url::parse(address);
    // The first address that does not parse fails the whole build.
    if (!parsed) return tl::unexpected("invalid address for scheme " + std::string(scheme) + ": " + address);
    bases.push_back(std::move(*parsed));
  }
  return bases;
}

}  // namespace

const definition::ApplicationContext& AppHandle::context() const { return app_->context(); }
const std::vector<Plugin>& AppHandle::plugins() const { return app_->plugins(); }

AppBuilder& AppBuilder::plugin(Plugin plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

AppBuilder& AppBuilder::command_handler(CommandHandler handler) {
  command_handler_ = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::setup(SetupStep step, SetupFailure on_failure) {
  setup_ = std::move(step);
  setup_failed_ = std::move(on_failure);
  return *this;
}

AppBuilder& AppBuilder::content_handler(SchemeHandler handler) {
  content_handler_ = std::move(handler);
  return *this;
}

tl::expected<App, std::string> AppBuilder::build(definition::ApplicationContext context) && {
  // Must come before the context is moved into the App, since it reads the identifier from it.
  if (auto ready = backend::initialise(context.identity.identifier); !ready) return tl::unexpected(ready.error());
  App app;
  app.context_ = std::make_shared<const definition::ApplicationContext>(std::move(context));
  app.plugins_ = std::move(plugins_);
  app.command_handler_ = std::move(command_handler_);
  app.setup_ = std::move(setup_);
  app.setup_failed_ = std::move(setup_failed_);
  app.content_handler_ = std::move(content_handler_);

  auto key = make_call_key();
  if (!key) return tl::unexpected("failed to generate the call key: " + key.error());
  app.call_key_ = std::move(*key);
  auto local_bases = registered_scheme_bases();
  if (!local_bases) return tl::unexpected(local_bases.error());
  try {
    app.dispatcher_ = std::make_shared<const Dispatcher>(DispatcherSetup{
        .context = app.context_,
        .call_key = app.call_key_,
        .local_bases = std::move(*local_bases),
        .plugins = app.plugins_,
        .own_commands = app.command_handler_,
        .workers = default_worker_count(),
        .report = nullptr,
    });
  } catch (const std::system_error& error) {
    // Starting a thread throws std::system_error when the system refuses one; here that becomes an
    // error result like the other failures.
    return tl::unexpected(std::string("failed to start the command workers: ") + error.what());
  }
  // The lambda holds its own shared_ptr and not the App, so it stays valid when the App is moved
  // to the caller or a copy of the sink outlives it.
  app.page_call_sink_ = [dispatcher = app.dispatcher_](PageCall call, Responder respond) {
    dispatcher->dispatch(std::move(call), std::move(respond));
  };
  return app;
}

void App::fail_setup(std::string_view message) const {
  // Without a failure handler the message is dropped, and the process still aborts.
  if (setup_failed_) setup_failed_(message);
  std::abort();  // a handler that returned has not ended the process; nothing may run on without a window
}

void App::run() {
  backend::run_loop([this] {
    if (!setup_) return;
    AppHandle handle(*this);
    try {
      setup_(handle);
    } catch (const std::exception& error) {
      fail_setup(std::string("the setup step failed: ") + error.what());
    } catch (...) {
      fail_setup("the setup step failed");
    }
  });
}

}  // namespace qv::framework
