#include "shell/main_window.hpp"

#include <string>

#include "definition/service_settings.hpp"
#include "framework/window_builder.hpp"
#include "shell/fatal.hpp"
#include "shell/link_policy.hpp"
#include "shell/link_policy_env.hpp"
#include "shell/link_policy_scripts.hpp"
#include "url/url.hpp"

namespace qv::shell {

framework::WindowHandle build_main_window(const framework::AppHandle& app) {
  auto address = url::parse(definition::service_home_url());
  if (!address) {
    fail_start("invalid service home URL '" + std::string(definition::service_home_url()) +
               "': " + url::describe(address.error()));
  }

  auto built = framework::WindowBuilder(app, std::string(kMainWindowLabel), std::move(*address))
                   .initialization_script(std::string(link_page_script()), /*top_frame_only=*/true)
                   .title(std::string(kMainWindowTitle))
                   .inner_size(1200.0, 800.0)
                   .min_inner_size(800.0, 600.0)
                   .resizable(true)
                   .fullscreen(false)
                   .visible(false)
                   .center()
                   .on_navigation([](const url::Url& target) {
                     SystemLinkEnv env;
                     return decide_navigation(target, definition::service_domain(), env);
                   })
                   .on_new_window([](const url::Url& target, const framework::WindowFeatures&) {
                     SystemLinkEnv env;
                     return decide_new_window(target, definition::service_domain(), env);
                   })
                   .build();
  if (!built) fail_start("failed to build window: " + built.error());
  return std::move(*built);
}

}  // namespace qv::shell
