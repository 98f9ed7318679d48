/*
 * Keeps, for the whole process, which callback identifiers each window has registered for each
 * event. A command's arguments are checked in full by `read_args` before the lock is taken, so bad
 * input never touches the registry. Adding, removing and counting all hold the same mutex.
 */
#include "shell/app_listeners.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <variant>

#include <tl/expected.hpp>

#include "framework/commands/command_args.hpp"

namespace qv::shell {

namespace {

struct Registry {
  std::mutex mutex;
  // Keyed by window label, then event name. The set makes registering the same identifier twice
  // count once, so one removal is enough.
  std::map<std::pair<std::string, std::string>, std::set<std::uint32_t>, std::less<>> handlers;
};

Registry& registry() {
  // Built on first use; the language makes that initialisation safe when several threads arrive
  // together.
  static Registry instance;
  return instance;
}

struct ListenerArgs {
  std::string event;
  std::uint32_t handler = 0;
};

// Arguments come as a JSON object with a text `event` and the numeric callback identifier `handler`.
tl::expected<ListenerArgs, std::string> read_args(std::string_view command, const framework::CallPayload& payload) {
  const auto* args = std::get_if<nlohmann::json>(&payload);
  if (args == nullptr) {
    return tl::unexpected(framework::invalid_args(command, "event", "the IPC call used a bytes payload"));
  }
  const auto event = args->find("event");
  if (event == args->end()) {
    return tl::unexpected(framework::missing_key(command, "event"));
  }
  if (!event->is_string()) return tl::unexpected(framework::invalid_args(command, "event", "expected a string"));
  const auto handler = args->find("handler");
  if (handler == args->end()) {
    return tl::unexpected(framework::missing_key(command, "handler"));
  }
  // The range is checked before the narrowing cast, which would turn 4294967296 into 0. An
  // unsigned value too large for int64 reads as negative here and is refused as well.
  if (!handler->is_number_integer() || handler->get<std::int64_t>() < 0 || handler->get<std::int64_t>() > UINT32_MAX) {
    return tl::unexpected(
        framework::invalid_args(command, "handler", "expected a callback identifier (0 to 4294967295)"));
  }
  return ListenerArgs{event->get<std::string>(), static_cast<std::uint32_t>(handler->get<std::int64_t>())};
}

}  // namespace

std::optional<framework::CallAnswer> handle_listener_command(std::string_view command, const framework::PageCall& call) {
  const bool adding = command == "register_listener";
  if (!adding && command != "remove_listener") return std::nullopt;
  auto args = read_args(command, call.payload);
  if (!args) return framework::CallAnswer::failure(args.error());
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto key = std::make_pair(call.window_label, std::move(args->event));
  // Adding creates the entry on demand. Removing something that was never registered changes
  // nothing and still succeeds.
  if (adding) {
    r.handlers[std::move(key)].insert(args->handler);
  } else if (const auto found = r.handlers.find(key); found != r.handlers.end()) {
    found->second.erase(args->handler);
    // An emptied set is dropped with its key, so the map does not grow with events that no longer
    // have listeners.
    if (found->second.empty()) r.handlers.erase(found);
  }
  return framework::CallAnswer::success(nullptr);
}

std::size_t listener_count(std::string_view window, std::string_view event) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto found = r.handlers.find(std::make_pair(std::string(window), std::string(event)));
  return found != r.handlers.end() ? found->second.size() : 0;
}

}  // namespace qv::shell
