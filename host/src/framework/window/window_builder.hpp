#pragma once
// Builds a window and its web view step by step; build() creates them and returns the handle.

#include <string>

#include <tl/expected.hpp>

#include "framework/app.hpp"
#include "framework/window/window_handle.hpp"
#include "framework/window/window_options.hpp"

namespace qv::framework {

class WindowBuilder {
 public:
  WindowBuilder(const AppHandle& app, std::string label, url::Url remote_address);

  WindowBuilder& initialization_script(std::string source, bool top_frame_only);
  WindowBuilder& title(std::string title);
  WindowBuilder& inner_size(double width, double height);
  WindowBuilder& min_inner_size(double width, double height);
  WindowBuilder& resizable(bool resizable);
  WindowBuilder& fullscreen(bool fullscreen);
  WindowBuilder& visible(bool visible);
  WindowBuilder& center();
  WindowBuilder& on_navigation(NavigationHook hook);
  WindowBuilder& on_new_window(NewWindowHook hook);
  WindowBuilder& on_notification_permission(NotificationHook hook);
  WindowBuilder& on_web_process_gone(WebProcessGoneHook hook);
  WindowBuilder& on_load_failed(LoadFailedHook hook);
  WindowBuilder& on_download_ended(DownloadEndedHook hook);
  WindowBuilder& on_page_notification(PageNotificationHook hook);
  WindowBuilder& environment(WebViewEnvironment environment);
  WindowBuilder& home_domain(std::string domain);

  [[nodiscard]] const WindowOptions& options() const { return options_; }

  // Creates the native window and its web view on the loop thread.
  [[nodiscard]] tl::expected<WindowHandle, std::string> build();

 private:
  const AppHandle* app_;
  WindowOptions options_;
};

}  // namespace qv::framework
