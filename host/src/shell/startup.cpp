#include "shell/startup.hpp"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "base/command_line.hpp"
#include "base/diagnostics.hpp"
#include "base/thread_with_stack.hpp"
#include "definition/application_context.hpp"
#include "desktop/content_scheme.hpp"
#include "desktop/webview_environment.hpp"
#include "framework/single_instance.hpp"
#include "framework/window/window_registry.hpp"
#include "shell/fatal.hpp"
#include "shell/greet.hpp"
#include "shell/launch_mode.hpp"
#include "shell/main_window.hpp"
#include "shell/plugins.hpp"
#include "shell/second_launch.hpp"

namespace qv::shell {

namespace {

constexpr std::size_t kContextThreadStack = 8u * 1024u * 1024u;
constexpr std::chrono::seconds kAutostartShowDelay{60};

// In the running copy, on the loop thread: another launch handed over.
void on_second_launch(std::string_view request) {
  const SecondLaunchAnswer answer = answer_second_launch(request);
  base::write_line(base::Stream::out, answer.line);
  if (!answer.show_window) return;
  if (auto native = framework::window_by_label(kMainWindowLabel)) {
    const framework::WindowHandle window(std::string(kMainWindowLabel), std::move(native));
    (void)window.show();
    (void)window.focus();
  }
}

// One process per profile: a launch that finds a running copy hands over to it and ends (status 0);
// one that finds the profile held without an answer ends as a failed start.
void claim_profile(const framework::AppHandle& app, LaunchMode mode) {
  auto folders = desktop::profile_folders_from_environment(app.context().identity.identifier);
  if (!folders) fail_start("failed to build window: " + folders.error());
  auto claim = framework::claim_instance({
      .name = std::string(app.context().identity.identifier),
      .data_folder = folders->data,
      .request = std::string(second_launch_request(mode)),
      .on_request = &on_second_launch,
  });
  if (!claim) fail_start("failed to build window: " + claim.error());
  if (*claim == framework::InstanceClaim::handed_over) {
    base::write_line(base::Stream::out, handed_over_line(mode));
    std::exit(0);
  }
  if (*claim == framework::InstanceClaim::folder_in_use) {
    fail_start("the program is already running: its profile folder " + folders->data +
               " is in use by another copy that does not answer");
  }
}

void delayed_show(framework::WindowHandle window) {
  std::this_thread::sleep_for(kAutostartShowDelay);  // one relative wait; nothing shortens it
  base::write_line(base::Stream::out, "Showing window after delay");
  (void)window.show();
  (void)window.focus();
}

}  // namespace

void setup_application(framework::AppHandle& app) {
  // Only the launch mode depends on the command line, so the argument list is not kept past this line.
  const LaunchMode mode = decide_launch_mode(base::process_arguments());
  claim_profile(app, mode);
  // This copy of the handle goes when the setup step returns. Releasing it does not close the window: the
  // framework keeps the window until the user closes it, and the log-in wait holds a copy of its own.
  const framework::WindowHandle window = build_main_window(app);

  if (mode == LaunchMode::autostart) {
    base::write_line(base::Stream::out, "Auto-start detected, waiting 60s before showing window");
    try {
      std::thread(delayed_show, window).detach();
    } catch (const std::system_error& error) {
      fail_start(std::string("failed to spawn thread: ") + error.what());
    }
  } else {
    base::write_line(base::Stream::out, "Immediate start, showing window");
    (void)window.show();
    (void)window.focus();
  }
}

void run_application() {
  base::reserve_standard_streams();
  framework::AppBuilder builder;
  auto plugins = program_plugins();
  if (!plugins) fail_start("error while running the application: " + plugins.error());
  for (framework::Plugin& plugin : *plugins) builder.plugin(std::move(plugin));
  builder.command_handler(&handle_own_command).setup(&setup_application, &fail_start);

  // The main thread keeps the executable's default stack (1 MiB on Windows) for the loop, the web view
  // and the hooks. Building the context (the permission table, the JSON settings, parsing the built-in
  // addresses) runs on a thread of its own with 8 MiB, so however deep that construction goes it never
  // eats into the loop's stack; this thread only waits.
  std::optional<tl::expected<definition::ApplicationContext, std::string>> context;
  auto started = base::run_joined_with_stack(kContextThreadStack, [&context] {
    context.emplace(definition::make_application_context());
  });
  if (!started) fail_start("unable to create thread with 8MiB stack");
  if (!context || !*context) {
    fail_start("failed to construct the application context: " + (context ? context->error() : std::string("no result")));
  }

  // The built-in front-end is served from the context, the one record the program is built with.
  builder.content_handler(
      desktop::builtin_content_handler((*context)->frontend.files, &framework::served_scheme_origin));
  auto app = std::move(builder).build(std::move(**context));
  if (!app) fail_start("error while running the application: " + app.error());
  app->run();
}

}  // namespace qv::shell
