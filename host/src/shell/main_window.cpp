/*
 * Assembles the options of the main window and builds it; an unusable home URL, a failure to find
 * the profile folders or a failed build ends the start through fail_start. The hooks in the
 * options are thin: they pass the engine's event to a decision function or a notice function and
 * return what it answers. State that must outlast one event sits behind shared pointers held by
 * the hooks: the link policy, common to navigation and new windows, and the memory of the last web
 * process crash.
 */
#include "shell/main_window.hpp"

#include <memory>
#include <string>

#include "base/diagnostics.hpp"
#include "definition/service_settings.hpp"
#include "desktop/webview_environment.hpp"
#include "framework/window/window_builder.hpp"
#include "framework/window/window_options.hpp"
#include "shell/download_notice.hpp"
#include "shell/fatal.hpp"
#include "shell/link_policy.hpp"
#include "shell/link_policy_env.hpp"
#include "shell/link_policy_scripts.hpp"
#include "shell/notification_policy.hpp"
#include "shell/page_notifications.hpp"
#include "shell/recovery_policy.hpp"
#include "shell/window_words.hpp"
#include "url/url.hpp"

namespace qv::shell {

namespace {

// The user's own profile (sign-in kept across runs), their language, the engine's arguments, and the
// names downloads carry.
framework::WebViewEnvironment main_window_environment(std::string_view identifier) {
  auto folders = desktop::profile_folders_from_environment(identifier);
  // fail_start does not return, so the dereferences of folders below need no other guard;
  // build_main_window relies on the same for address and built.
  if (!folders) fail_start("failed to build window: " + folders.error());
  return {
      .data_folder = std::move(folders->data),
      .cache_folder = std::move(folders->cache),
      .browser_arguments = desktop::browser_arguments({.autoplay = true, .proxy = std::nullopt}),
      .language = desktop::user_ui_locale_name(),
      .download_naming = download_naming(),
  };
}

// Splits a decision in two: the line, if there is one, is written here, and the plan goes back for
// the framework to act on. A cancelled or interrupted load yields an empty decision, so nothing is
// written and a default plan is returned.
framework::RecoveryPlan carry_out(RecoveryDecision decision) {
  if (decision.line) base::write_line(base::Stream::err, *decision.line);
  return std::move(decision.recovery);
}

}  // namespace

framework::WindowHandle build_main_window(const framework::AppHandle& app) {
  auto address = url::parse(definition::service_home_url());
  if (!address) {
    fail_start("invalid service home URL '" + std::string(definition::service_home_url()) +
               "': " + url::describe(address.error()));
  }

  // The window's views share what they handed to the system lately (each view has an allowance of its own).
  auto links = std::make_shared<LinkPolicy>(LinkPolicy{.service_domain = std::string(definition::service_domain())});
  // Members are initialised in the order written, so address is moved from early on and must not
  // be read again further down.
  framework::WindowOptions options{
      .label = std::string(kMainWindowLabel),
      .address = std::move(*address),
      // Every frame: a link in a frame is diverted through the top document like the page's own.
      .init_scripts = {{.source = std::string(link_page_script()), .top_frame_only = false}},
      .title = std::string(kMainWindowTitle),
      .inner_size = {.width = 1200.0, .height = 800.0},
      .limits = {.min = framework::LogicalSize{.width = 800.0, .height = 600.0}},
      .resizable = true,
      .fullscreen = false,
      .visible = false,  // the start-up shows it, at once or after the auto-start delay
      .centred = true,
      .on_navigation =
          [links](const framework::PageRequest& request) {
            // An env per event is enough: it holds just the opener and the clock, both left at
            // their defaults, while the pacing that must persist lives in links.
            SystemLinkEnv env;
            return decide_navigation(request, *links, env);
          },
      .on_new_window =
          [links](const framework::PageRequest& request) {
            SystemLinkEnv env;
            return decide_new_window(request, *links, env);
          },
      .on_notification_permission =
          [](const url::Url& origin) { return may_notify(origin, definition::service_domain()); },
      .on_web_process_gone =
          [policy = std::make_shared<WebProcessCrashPolicy>()](const framework::WebProcessGone& gone) {
            // The policy is created once, together with the hook, so it remembers the last crash
            // between calls. Crashes at 0 s, 45 s and 110 s give a reload, the error page (45 s
            // apart) and a reload again (65 s apart). Creating it inside the body would forget the
            // previous crash and reload every time.
            return carry_out(decide_web_process_gone(gone, *policy, RecoveryClock::now()));
          },
      .on_load_failed = [](const framework::LoadFailure& failure) { return carry_out(decide_load_failure(failure)); },
      .on_download_ended = &tell_download_ended,
      .on_page_notification = &show_page_notification,
      .home_domain = std::string(definition::service_domain()),
      .environment = main_window_environment(app.context().identity.identifier),
      .words = window_words(),
  };
  auto built = framework::build_window(app, std::move(options));
  if (!built) fail_start("failed to build window: " + built.error());
  return std::move(*built);
}

}  // namespace qv::shell
