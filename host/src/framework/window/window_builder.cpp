/*
 * Builds a window in three steps: it merges the page scripts, has the backend create the native
 * window with the running app's services, and records the result under its label before returning
 * a handle.
 */
#include "framework/window/window_builder.hpp"

#include <utility>
#include <vector>

#include "framework/platform.hpp"
#include "framework/window/native_window.hpp"
#include "framework/window/window_registry.hpp"

namespace qv::framework {

tl::expected<WindowHandle, std::string> build_window(const AppHandle& app, WindowOptions options) {
  std::vector<InitScript> scripts;
  for (const auto& plugin : app.plugins()) {
    for (const auto& source : plugin.page_scripts) scripts.push_back({source, true});
  }
  // The options are this function's own copy, so their scripts can be moved out.
  scripts.insert(scripts.end(), std::make_move_iterator(options.init_scripts.begin()),
                 std::make_move_iterator(options.init_scripts.end()));
  options.init_scripts = std::move(scripts);

  const App& running = app.app();
  const backend::WindowServices services{.context = &running.context(),
                                         .page_call_sink = running.page_call_sink(),
                                         .call_key = running.call_key(),
                                         .content = running.content_handler()};
  auto native = backend::create_window(options, services);
  if (!native) return tl::unexpected(native.error());
  // Reached only after creation succeeded, so a failed build leaves the registry untouched. It
  // must come before the next line, which moves the pointer away.
  remember_window(options.label, *native);
  return WindowHandle(options.label, std::move(*native));
}

}  // namespace qv::framework
