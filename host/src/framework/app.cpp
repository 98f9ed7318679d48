#include "framework/app.hpp"

#include "framework/backend.hpp"

namespace qv::framework {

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

AppBuilder& AppBuilder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

tl::expected<App, std::string> AppBuilder::build(definition::ApplicationContext context) && {
  if (auto ready = backend::initialise(); !ready) return tl::unexpected(ready.error());
  App app;
  app.context_ = std::make_shared<const definition::ApplicationContext>(std::move(context));
  app.plugins_ = std::move(plugins_);
  app.command_handler_ = std::move(command_handler_);
  app.setup_ = std::move(setup_);
  return app;
}

void App::run() {
  backend::run_loop([this] {
    if (setup_) {
      AppHandle handle(*this);
      setup_(handle);
    }
  });
}

}  // namespace qv::framework
