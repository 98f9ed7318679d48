#include "framework/commands/dispatch.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <thread>
#include <utility>

#include "base/constant_time.hpp"
#include "base/diagnostics.hpp"
#include "base/random.hpp"
#include "base/z85.hpp"

namespace qv::framework {

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

std::string not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

// A handler that throws (a JSON accessor on an unexpected value, an allocation) still answers the
// page, and the exception never reaches the worker or the web engine's callback.
std::optional<CallAnswer> run_guarded(const CommandHandler& handler, const CommandRequest& request) {
  try {
    return handler(request);
  } catch (const std::exception& error) {
    return CallAnswer::failure(error.what());
  } catch (...) {
    return CallAnswer::failure("command failed");
  }
}

}  // namespace

tl::expected<std::string, std::string> make_call_key() {
  std::array<std::uint8_t, 16> bytes{};
  if (auto filled = base::fill_random(bytes); !filled) return tl::unexpected(filled.error());
  auto key = base::z85_encode(bytes);
  bytes.fill(0);
  return key;
}

CommandName split_command_name(std::string_view full_name) {
  if (!full_name.starts_with(kPluginPrefix)) return {.is_plugin = false, .plugin = {}, .command = full_name};
  const std::string_view rest = full_name.substr(kPluginPrefix.size());
  const std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return {.is_plugin = true, .plugin = rest, .command = {}};
  return {.is_plugin = true, .plugin = rest.substr(0, bar), .command = rest.substr(bar + 1)};
}

std::size_t default_worker_count() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4);
}

Dispatcher::Dispatcher(DispatcherSetup setup)
    : context_(std::move(setup.context)),
      call_key_(std::move(setup.call_key)),
      local_bases_(std::move(setup.local_bases)),
      own_commands_(std::move(setup.own_commands)),
      report_(std::move(setup.report)),
      workers_(std::make_unique<WorkerPool>(setup.workers)) {
  for (Plugin& plugin : setup.plugins) {
    if (plugin.commands) plugins_.emplace(std::move(plugin.name), std::move(plugin.commands));
  }
  if (!report_) report_ = [](std::string_view message) { base::write_line(base::Stream::err, message); };
}

void Dispatcher::dispatch(PageCall call, Responder respond) const {
  // An empty run key would let a call without a key through; it never happens after build().
  if (call_key_.empty() || !base::constant_time_equal(call.key, call_key_)) {
    report_("Page call dropped: the call key is missing or wrong");
    return;  // no answer: the page's promise stays pending
  }
  // Only calls with the key count: no one without it can make the page's own call look like a repeat.
  auto admitted = repeats_.admit(call, std::move(respond));
  if (!admitted) return;
  respond = std::move(*admitted);
  if (!call.refusal.empty()) {
    respond(CallAnswer::failure(call.refusal));
    return;
  }

  const CommandName name = split_command_name(call.command);
  if (!name.is_plugin) {
    std::optional<CallAnswer> answer;
    if (own_commands_) {
      answer = run_guarded(own_commands_, CommandRequest{.name = call.command,
                                                         .payload = call.payload,
                                                         .call = call,
                                                         .context = *context_,
                                                         .grant = nullptr});
    }
    respond(answer ? std::move(*answer) : CallAnswer::failure(not_found(call.command)));
    return;
  }

  // This framework streams no channel data to pages, so there is no bridge command exempt from the check.
  const Caller caller{.kind = classify_caller(call.page_url, local_bases_),
                      .page_url = call.page_url,
                      .window_label = call.window_label,
                      .webview_label = call.webview_label};
  const definition::Grant* grant = find_grant(context_->permissions, call.command, caller);
  if (grant == nullptr) {
    respond(CallAnswer::failure("Command " + call.command + " not allowed by ACL"));
    return;
  }
  const auto plugin = plugins_.find(name.plugin);
  if (plugin == plugins_.end()) {
    respond(CallAnswer::failure(not_found(name.command)));
    return;
  }
  // The split views point into call.command, which moves with the call: keep the offset instead.
  const std::size_t command_offset = call.command.size() - name.command.size();
  workers_->post([this, handler = &plugin->second, command_offset, grant, call = std::move(call),
                  respond = std::move(respond)] {
    run_plugin_command(*handler, command_offset, call, grant, respond);
  });
}

void Dispatcher::run_plugin_command(const CommandHandler& handler, std::size_t command_offset, const PageCall& call,
                                    const definition::Grant* grant, const Responder& respond) const {
  const std::string_view command = std::string_view(call.command).substr(command_offset);
  std::optional<CallAnswer> answer = run_guarded(
      handler,
      CommandRequest{.name = command, .payload = call.payload, .call = call, .context = *context_, .grant = grant});
  respond(answer ? std::move(*answer) : CallAnswer::failure(not_found(command)));
}

}  // namespace qv::framework
