#include "shell/startup.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "base/command_line.hpp"
#include "base/diagnostics.hpp"
#include "base/thread_with_stack.hpp"
#include "definition/application_context.hpp"
#include "definition/frontend.hpp"
#include "desktop/content_scheme.hpp"
#include "framework/window_commands.hpp"
#include "shell/app_commands.hpp"
#include "shell/fatal.hpp"
#include "shell/greet.hpp"
#include "shell/launch_mode.hpp"
#include "shell/main_window.hpp"
#include "shell/plugins.hpp"

namespace qv::shell {

namespace {

constexpr std::size_t kContextThreadStack = 8u * 1024u * 1024u;
constexpr std::chrono::seconds kAutostartShowDelay{60};

void delayed_show(framework::WindowHandle window) {
  std::this_thread::sleep_for(kAutostartShowDelay);  // one relative wait; nothing shortens it
  base::write_line(base::Stream::out, "Showing window after delay");
  (void)window.show();
  (void)window.focus();
}

}  // namespace

void setup_application(framework::AppHandle& app) {
  std::optional<framework::WindowHandle> window = build_main_window(app);
  std::vector<std::string> arguments = base::process_arguments();

  if (decide_launch_mode(arguments) == LaunchMode::autostart) {
    base::write_line(base::Stream::out, "Auto-start detected, waiting 60s before showing window");
    try {
      std::thread(delayed_show, *window).detach();
    } catch (const std::system_error& error) {
      fail_start(std::string("failed to spawn thread: ") + error.what());
    }
  } else {
    base::write_line(base::Stream::out, "Immediate start, showing window");
    (void)window->show();
    (void)window->focus();
  }
  arguments.clear();
  window.reset();
}

void run_application() {
  base::reserve_standard_streams();
  framework::AppBuilder builder;
  auto autostart = autostart_plugin({std::string(kAutostartFlag)});
  if (!autostart) fail_start("error while running the application: " + autostart.error());
  builder.plugin(app_plugin())
      .plugin(framework::window_plugin())
      .plugin(opener_plugin(/*handle_link_clicks=*/true))
      .plugin(shell_plugin())
      .plugin(std::move(*autostart))
      .command_handler(&handle_own_command)
      .content_handler(desktop::builtin_content_handler(definition::frontend_files(), &framework::served_scheme_origin))
      .setup(&setup_application, &fail_start);

  // The context is built on a thread of its own with a large stack; this thread only waits.
  std::optional<tl::expected<definition::ApplicationContext, std::string>> context;
  auto started = base::run_joined_with_stack(kContextThreadStack, [&context] {
    context.emplace(definition::make_application_context());
  });
  if (!started) fail_start("unable to create thread with 8MiB stack");
  if (!context || !*context) {
    fail_start("failed to construct the application context: " + (context ? context->error() : std::string("no result")));
  }

  auto app = std::move(builder).build(std::move(**context));
  if (!app) fail_start("error while running the application: " + app.error());
  app->run();
}

}  // namespace qv::shell
