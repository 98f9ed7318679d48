/*
 * Answers a page's questions about its own window from a fixed table of commands. Each command
 * finds the window by the label in the call, posts a read of its state to the loop, waits a
 * limited time and turns the snapshot into an answer. The wait blocks, so a command must not run
 * on the loop thread: the posted read could not start until the wait had run out.
 */
#include "framework/window/window_plugin.hpp"

#include <array>
#include <future>
#include <memory>
#include <string_view>

#include "framework/platform.hpp"
#include "framework/window/native_window.hpp"
#include "framework/commands/command_table.hpp"
#include "framework/window/window_registry.hpp"

namespace qv::framework {

namespace {

using Query = CallAnswer (*)(const backend::WindowState&);

struct WindowQuery {
  std::string_view command;
  Query answer;
};

constexpr std::array<WindowQuery, 6> kQueries = {{
    {"inner_size",
     [](const backend::WindowState& s) {
       return CallAnswer::success({{"width", s.inner_size.width}, {"height", s.inner_size.height}});
     }},
    {"is_focused", [](const backend::WindowState& s) { return CallAnswer::success(s.focused); }},
    {"is_resizable", [](const backend::WindowState& s) { return CallAnswer::success(s.resizable); }},
    {"is_visible", [](const backend::WindowState& s) { return CallAnswer::success(s.visible); }},
    {"scale_factor", [](const backend::WindowState& s) { return CallAnswer::success(s.scale); }},
    {"title", [](const backend::WindowState& s) { return CallAnswer::success(s.title); }},
}};

// Reads the calling window's state on the loop thread and answers `query` from it.
CallAnswer ask_window(const CommandRequest& request, Query query, std::chrono::milliseconds loop_wait) {
  auto native = window_by_label(request.call.window_label);
  if (!native) return CallAnswer::failure("window not found: " + request.call.window_label);
  // Window objects belong to the loop thread; this worker waits for the loop to read them.
  using Outcome = tl::expected<backend::WindowState, std::string>;
  // Shared with the posted task, so a read that runs after the wait has timed out still has a
  // promise to write to; its result is then dropped.
  auto promise = std::make_shared<std::promise<Outcome>>();
  auto outcome = promise->get_future();
  // Capturing the shared pointer keeps the native window object alive until the read has run, even
  // if its other owners let go meanwhile.
  if (!backend::post_to_loop([promise, native] { promise->set_value(backend::window_state(*native)); })) {
    return CallAnswer::failure(std::string("the event loop has ended"));
  }
  if (outcome.wait_for(loop_wait) != std::future_status::ready) {
    return CallAnswer::failure(std::string("the window did not answer in time"));
  }
  const Outcome state = outcome.get();
  // The window can close between the lookup and the read; the backend's error then becomes the
  // page's answer.
  if (!state) return CallAnswer::failure(state.error());
  return query(*state);
}

}  // namespace

Plugin window_plugin(std::chrono::milliseconds loop_wait) {
  // A command it does not provide is not in the table: no trip to the loop.
  std::vector<NamedCommand> commands;
  for (const WindowQuery& query : kQueries) {
    // Captures copies of the function pointer and the wait, so the stored command does not depend
    // on this call's variables.
    commands.push_back({std::string(query.command), [query = query.answer, loop_wait](const CommandRequest& request) {
                          return std::optional<CallAnswer>(ask_window(request, query, loop_wait));
                        }});
  }
  return {.name = "window",
          .page_scripts = {},
          .commands = command_table(std::move(commands))};
}

}  // namespace qv::framework
