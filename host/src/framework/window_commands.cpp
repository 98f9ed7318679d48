/*
 * Answers a page's questions about its own window by reading the state on the loop thread. The
 * plug-in's handler filters the command name, finds the window by the caller's label, posts a read
 * to the loop and blocks on a future. Once the state arrives, `answer_window_query` picks the
 * requested field from it.
 */
#include "framework/window_commands.hpp"

#include <array>
#include <future>
#include <memory>
#include <string_view>

#include "framework/window_registry.hpp"

namespace qv::framework {

namespace {

// Keep these names in step with the branches of `answer_window_query`: a name missing here is
// turned away before the window is looked up.
constexpr std::array<std::string_view, 6> kProvided = {"inner_size", "is_focused", "is_resizable",
                                                       "is_visible", "scale_factor", "title"};

bool provided(std::string_view command) {
  for (const std::string_view name : kProvided) {
    if (name == command) return true;
  }
  return false;
}

}  // namespace

std::optional<CallAnswer> answer_window_query(std::string_view command, const backend::WindowState& state) {
  if (command == "title") return CallAnswer::success(state.title);
  if (command == "is_visible") return CallAnswer::success(state.visible);
  if (command == "is_focused") return CallAnswer::success(state.focused);
  if (command == "is_resizable") return CallAnswer::success(state.resizable);
  if (command == "scale_factor") return CallAnswer::success(state.scale);
  if (command == "inner_size") {
    return CallAnswer::success({{"width", state.inner_size.width}, {"height", state.inner_size.height}});
  }
  return std::nullopt;
}

Plugin window_plugin(std::chrono::milliseconds loop_wait) {
  auto handler = [loop_wait](const CommandRequest& request) -> std::optional<CallAnswer> {
    if (!provided(request.name)) return std::nullopt;
    auto native = window_by_label(request.call.window_label);
    if (!native) return CallAnswer::failure("window not found: " + request.call.window_label);
    // Window objects belong to the loop thread; this worker waits for the loop to read them.
    using Outcome = tl::expected<backend::WindowState, std::string>;
    // Shared because the posted task may run after this worker has given up waiting; its own
    // reference then keeps the promise valid for `set_value`.
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto outcome = promise->get_future();
    if (!backend::post_to_loop([promise, native] { promise->set_value(backend::window_state(*native)); })) {
      return CallAnswer::failure(std::string("the event loop has ended"));
    }
    // Bounds the wait, so a stalled loop costs a worker at most `loop_wait` before the page gets a
    // failure.
    if (outcome.wait_for(loop_wait) != std::future_status::ready) {
      return CallAnswer::failure(std::string("the window did not answer in time"));
    }
    const Outcome state = outcome.get();
    if (!state) return CallAnswer::failure(state.error());
    return answer_window_query(request.name, *state);
  };
  return {.name = "window", .options = nlohmann::json::object(), .page_scripts = {}, .commands = std::move(handler)};
}

}  // namespace qv::framework
