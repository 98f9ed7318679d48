#pragma once
// A dispatcher over the program's real permission table, for tests that send it page calls and wait
// for the answers. It always carries a recording `window` plug-in: with one worker, jobs run in order,
// so a call to it that has been answered shows that every call queued before it has run.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "definition/application_context.hpp"
#include "framework/commands/dispatch.hpp"

namespace qv::test {

inline constexpr const char* kCallKey = "rP0J5m+eC6*I3wDx<9q!";
inline constexpr const char* kLocalPage = "http://qorvelan.localhost/index.html";
inline constexpr const char* kServicePage = "https://qorvelan.uz/testlar";

// Records what reached a stand-in plug-in, and on which thread.
struct PluginLog {
  std::mutex mutex;
  std::vector<std::string> commands;
  std::vector<std::thread::id> threads;
  std::vector<const definition::Grant*> grants;
};

// A plug-in that records every command and answers `known` with `reply` (others: not found).
inline framework::Plugin recording_plugin(std::string name, std::shared_ptr<PluginLog> log, std::string known,
                                          nlohmann::json reply) {
  using framework::CallAnswer;
  return framework::Plugin{
      .name = std::move(name),
      .page_scripts = {},
      .commands = [log, known, reply](const framework::CommandRequest& request) -> std::optional<CallAnswer> {
        {
          std::lock_guard lock(log->mutex);
          log->commands.emplace_back(request.name);
          log->threads.push_back(std::this_thread::get_id());
          log->grants.push_back(request.grant);
        }
        if (request.name != known) return std::nullopt;
        return CallAnswer::success(reply);
      }};
}

inline framework::PageCall make_call(std::string command, nlohmann::json args = nlohmann::json::object(),
                                     std::string page = kLocalPage, std::string window = "main",
                                     std::string key = kCallKey) {
  return framework::PageCall{.command = std::move(command),
                             .payload = std::move(args),
                             .key = std::move(key),
                             .page_url = std::move(page),
                             .window_label = window,
                             .webview_label = window};
}

class DispatchHarness {
 public:
  // `plugins` come after the recording window plug-in; `own_commands` answers the calls without "plugin:".
  DispatchHarness(std::vector<framework::Plugin> plugins, framework::CommandHandler own_commands) {
    auto context = definition::make_application_context();
    if (!context) throw std::runtime_error(context.error());
    std::vector<url::Url> local_bases;
    for (const char* base : {"http://qorvelan.localhost/", "http://ipc.localhost/"}) {
      local_bases.push_back(url::parse(base).value());
    }
    plugins.insert(plugins.begin(), recording_plugin("window", window_log, "inner_size", {{"width", 1200}}));
    dispatcher_ = std::make_unique<framework::Dispatcher>(framework::DispatcherSetup{
        .context = std::make_shared<const definition::ApplicationContext>(std::move(*context)),
        .call_key = kCallKey,
        .local_bases = std::move(local_bases),
        .plugins = std::move(plugins),
        .own_commands = std::move(own_commands),
        .workers = 1,
        .report = [this](std::string_view line) {
          std::lock_guard lock(reports_mutex);
          reports.emplace_back(line);
        }});
  }

  DispatchHarness(const DispatchHarness&) = delete;  // the report sink refers to this object
  DispatchHarness& operator=(const DispatchHarness&) = delete;

  framework::Dispatcher& dispatcher() { return *dispatcher_; }

  // Dispatches and waits for the one answer.
  framework::CallAnswer answer(framework::PageCall call) {
    auto promise = std::make_shared<std::promise<framework::CallAnswer>>();
    auto future = promise->get_future();
    auto calls = std::make_shared<std::atomic<int>>(0);
    dispatcher_->dispatch(std::move(call), [promise, calls](framework::CallAnswer a) {
      if (calls->fetch_add(1) == 0) promise->set_value(std::move(a));
    });
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "no answer";
      return framework::CallAnswer::failure("<no answer>");
    }
    auto result = future.get();
    drain();
    EXPECT_EQ(calls->load(), 1) << "answered more than once";
    return result;
  }

  std::string error_text(framework::PageCall call) {
    const framework::CallAnswer a = answer(std::move(call));
    EXPECT_FALSE(a.ok);
    const auto* json = std::get_if<nlohmann::json>(&a.body);
    return json != nullptr && json->is_string() ? json->get<std::string>() : "<not a text>";
  }

  nlohmann::json reply(framework::PageCall call) {
    const framework::CallAnswer a = answer(std::move(call));
    const auto* json = std::get_if<nlohmann::json>(&a.body);
    EXPECT_TRUE(a.ok) << (json ? json->dump() : "<bytes>");
    return json != nullptr ? *json : nlohmann::json("<bytes>");
  }

  // Returns once every call dispatched before has run; leaves no trace in the window log.
  void drain() {
    std::promise<void> done;
    auto future = done.get_future();
    dispatcher_->dispatch(make_call("plugin:window|inner_size"), [&done](framework::CallAnswer) { done.set_value(); });
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    std::lock_guard lock(window_log->mutex);
    window_log->commands.pop_back();
    window_log->threads.pop_back();
    window_log->grants.pop_back();
  }

  std::shared_ptr<PluginLog> window_log = std::make_shared<PluginLog>();
  std::mutex reports_mutex;
  std::vector<std::string> reports;  // diagnostic lines, without prefix

 private:
  std::unique_ptr<framework::Dispatcher> dispatcher_;
};

}  // namespace qv::test
