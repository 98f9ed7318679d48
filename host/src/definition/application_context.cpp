/*
 * Assembles the ApplicationContext from constants, literals and the results of functions such as
 * frontend_files. The version and the development address are parsed first, and if either fails
 * the caller gets an error text instead of a context. Script digests and plugin settings are added
 * once the context exists.
 */
#include "definition/application_context.hpp"

#include "definition/frontend.hpp"
#include "definition/identity.hpp"
#include "definition/window_icon.hpp"

namespace qv::definition {

tl::expected<ApplicationContext, std::string> make_application_context() {
  auto version = parse_semver(kVersion);
  if (!version) return tl::unexpected("invalid package version: " + version.error());
  auto dev_url = url::parse(kDevelopmentUrl);
  if (!dev_url) return tl::unexpected("invalid development address: " + url::describe(dev_url.error()));

  // The parsed version and address are moved into the context here, so neither result may be read
  // afterwards.
  ApplicationContext context{
      .identity = {.product_name = kProductName,
                   .version = kVersion,
                   .identifier = kIdentifier,
                   .executable_name = std::nullopt},
      .package = {.name = kProductName,
                  .version = std::move(*version),
                  .authors = "you",
                  .description = "Desktop program for the Uzbek driving-theory test service",
                  .package_name = kPackageName},
      .build = {.development_url = std::move(*dev_url), .frontend_dist = "../dist"},
      .app = {.windows = {}, .security = {}},
      .bundle = {.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                           "icons/icon.ico"}},
      .plugin_settings = {},
      .default_window_icon = {.width = 32, .height = 32, .rgba = kDefaultWindowIconRgba},
      .frontend = {.files = frontend_files(), .script_digests = {}},
      .permissions = command_permission_table(),
  };
  for (std::string_view digest : frontend_script_digests()) context.frontend.script_digests.emplace_back(digest);
  // nlohmann/json reads a braced list of pairs that start with a string as an object, so this
  // value is {"open": true}, not an array.
  context.plugin_settings.emplace("shell", nlohmann::json{{"open", true}});
  return context;
}

}  // namespace qv::definition
