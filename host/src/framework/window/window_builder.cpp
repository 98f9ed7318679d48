#include "framework/window/window_builder.hpp"

#include "framework/platform.hpp"
#include "framework/window/native_window.hpp"
#include "framework/window/window_registry.hpp"

namespace qv::framework {

WindowBuilder::WindowBuilder(const AppHandle& app, std::string label, url::Url remote_address)
    : app_(&app), options_{.label = std::move(label), .address = std::move(remote_address)} {}

WindowBuilder& WindowBuilder::initialization_script(std::string source, bool top_frame_only) {
  options_.init_scripts.push_back({std::move(source), top_frame_only});
  return *this;
}

WindowBuilder& WindowBuilder::title(std::string title) {
  options_.title = std::move(title);
  return *this;
}

WindowBuilder& WindowBuilder::inner_size(double width, double height) {
  options_.inner_size = {width, height};
  return *this;
}

WindowBuilder& WindowBuilder::min_inner_size(double width, double height) {
  options_.limits.min = LogicalSize{width, height};
  return *this;
}

WindowBuilder& WindowBuilder::resizable(bool resizable) {
  options_.resizable = resizable;
  return *this;
}

WindowBuilder& WindowBuilder::fullscreen(bool fullscreen) {
  options_.fullscreen = fullscreen;
  return *this;
}

WindowBuilder& WindowBuilder::visible(bool visible) {
  options_.visible = visible;
  return *this;
}

WindowBuilder& WindowBuilder::center() {
  options_.centred = true;
  return *this;
}

WindowBuilder& WindowBuilder::on_navigation(NavigationHook hook) {
  options_.on_navigation = std::move(hook);
  return *this;
}

WindowBuilder& WindowBuilder::on_new_window(NewWindowHook hook) {
  options_.on_new_window = std::move(hook);
  return *this;
}

WindowBuilder& WindowBuilder::on_notification_permission(NotificationHook hook) {
  options_.on_notification_permission = std::move(hook);
  return *this;
}

WindowBuilder& WindowBuilder::on_web_process_gone(WebProcessGoneHook hook) {
  options_.on_web_process_gone = std::move(hook);
  return *this;
}

WindowBuilder& WindowBuilder::on_download_ended(DownloadEndedHook hook) {
  options_.on_download_ended = std::move(hook);
  return *this;
}

WindowBuilder& WindowBuilder::on_page_notification(PageNotificationHook hook) {
  options_.on_page_notification = std::move(hook);
  return *this;
}

WindowBuilder& WindowBuilder::on_load_failed(LoadFailedHook hook) {
  options_.on_load_failed = std::move(hook);
  return *this;
}

WindowBuilder& WindowBuilder::environment(WebViewEnvironment environment) {
  options_.environment = std::move(environment);
  return *this;
}

WindowBuilder& WindowBuilder::home_domain(std::string domain) {
  options_.home_domain = std::move(domain);
  return *this;
}

tl::expected<WindowHandle, std::string> WindowBuilder::build() {
  // Plug-in page scripts go in before the window's own scripts, as the framework's part of every page.
  std::vector<InitScript> scripts;
  for (const auto& plugin : app_->plugins()) {
    for (const auto& source : plugin.page_scripts) scripts.push_back({source, true});
  }
  scripts.insert(scripts.end(), options_.init_scripts.begin(), options_.init_scripts.end());
  options_.init_scripts = std::move(scripts);

  const App& app = app_->app();
  const backend::WindowServices services{.context = &app.context(),
                                         .page_call_sink = app.page_call_sink(),
                                         .call_key = app.call_key(),
                                         .content = app.content_handler()};
  auto native = backend::create_window(options_, services);
  if (!native) return tl::unexpected(native.error());
  remember_window(options_.label, *native);
  return WindowHandle(options_.label, std::move(*native));
}

}  // namespace qv::framework
