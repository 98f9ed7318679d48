#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "definition/application_context.hpp"
#include "framework/dispatch.hpp"
#include "shell/app_commands.hpp"
#include "shell/app_listeners.hpp"
#include "shell/greet.hpp"

namespace {

using qv::framework::CallAnswer;
using qv::framework::CommandRequest;
using qv::framework::PageCall;
using qv::framework::Plugin;

// Twenty characters long. The wrong-key test depends on this: it cuts the key to 19 and also tries
// another key of equal length.
constexpr const char* kKey = "rP0J5m+eC6*I3wDx<9q!";
constexpr const char* kLocalPage = "http://qorvelan.localhost/index.html";
constexpr const char* kServicePage = "https://qorvelan.uz/testlar";
constexpr const char* kGreeting = "Greetings from the Qorvelan desktop program!";

// Records what reached a stand-in plug-in, and on which thread.
struct PluginLog {
  // Guards the three vectors, which a worker fills and the test thread reads. They grow together,
  // so one index describes one call.
  std::mutex mutex;
  std::vector<std::string> commands;
  std::vector<std::thread::id> threads;
  // Pointers as the plug-in received them; the log does not own them.
  std::vector<const qv::definition::Grant*> grants;
};

// Builds a plug-in that provides the single command `known`. A call is logged before its name is
// compared, so the log also shows commands the plug-in then declines with nullopt. The handler
// holds the log by shared pointer, which keeps it alive as long as the plug-in.
Plugin recording_plugin(std::string name, std::shared_ptr<PluginLog> log, std::string known, nlohmann::json reply) {
  return Plugin{.name = std::move(name),
                .page_scripts = {},
                .commands = [log, known, reply](const CommandRequest& request) -> std::optional<CallAnswer> {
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

// Holds a dispatcher built on the real application context, with the real "app" plug-in next to
// three recording ones. Tests go through reply() for a success and error_text() for a failure;
// both use answer(), which also drains the worker, so the logs are settled when they return.
class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    auto context = qv::definition::make_application_context();
    ASSERT_TRUE(context) << context.error();
    std::vector<qv::url::Url> local_bases;
    for (const char* base : {"http://qorvelan.localhost/", "http://ipc.localhost/"}) {
      local_bases.push_back(qv::url::parse(base).value());
    }
    // The single worker set here is a precondition of drain(): with two, a later job could finish
    // before an earlier one. The report callback uses members of the fixture, so these have to
    // outlive the dispatcher.
    dispatcher_ = std::make_unique<qv::framework::Dispatcher>(qv::framework::DispatcherSetup{
        .context = std::make_shared<const qv::definition::ApplicationContext>(std::move(*context)),
        .call_key = kKey,
        .local_bases = std::move(local_bases),
        .plugins = {qv::shell::app_plugin(), recording_plugin("window", window_, "inner_size", {{"width", 1200}}),
                    recording_plugin("autostart", autostart_, "is_enabled", true),
                    recording_plugin("shell", shell_, "open", nullptr)},
        .own_commands = &qv::shell::handle_own_command,
        .workers = 1,
        .report = [this](std::string_view line) {
          std::lock_guard lock(reports_mutex_);
          reports_.emplace_back(line);
        }});
  }

  // The defaults form a call that passes the key check and comes from the local page in "main", so
  // a test spells out only what it varies. The window label is used for the webview too, which is
  // why it is copied and not moved.
  static PageCall make_call(std::string command, nlohmann::json args = nlohmann::json::object(),
                            std::string page = kLocalPage, std::string window = "main", std::string key = kKey) {
    return PageCall{.command = std::move(command),
                    .payload = std::move(args),
                    .key = std::move(key),
                    .page_url = std::move(page),
                    .window_label = window,
                    .webview_label = window};
  }

  // Dispatches and waits for the one answer.
  CallAnswer answer(PageCall call) {
    // Promise and counter are shared with the callback because it may still run after this
    // function has given up waiting; locals captured by reference would be gone by then.
    auto promise = std::make_shared<std::promise<CallAnswer>>();
    auto future = promise->get_future();
    auto calls = std::make_shared<std::atomic<int>>(0);
    dispatcher_->dispatch(std::move(call), [promise, calls](CallAnswer a) {
      // Only the first answer sets the promise. A second set_value would throw inside the
      // callback, so further answers are merely counted and reported by the check below.
      if (calls->fetch_add(1) == 0) promise->set_value(std::move(a));
    });
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "no answer";
      return CallAnswer::failure("<no answer>");
    }
    auto result = future.get();
    // A second answer could still be queued behind the first. Draining before the counter is read
    // gives it the chance to show up.
    drain();
    EXPECT_EQ(calls->load(), 1) << "answered more than once";
    return result;
  }

  // A failure carries its message as a JSON text. Any other body gives a placeholder that matches
  // no expected message, so the comparison in the test fails visibly.
  std::string error_text(PageCall call) {
    const CallAnswer a = answer(std::move(call));
    EXPECT_FALSE(a.ok);
    const auto* json = std::get_if<nlohmann::json>(&a.body);
    return json != nullptr && json->is_string() ? json->get<std::string>() : "<not a text>";
  }

  // The success counterpart of error_text(): a failed call is recorded together with its body, and
  // a bytes body turns into a placeholder text.
  nlohmann::json reply(PageCall call) {
    const CallAnswer a = answer(std::move(call));
    const auto* json = std::get_if<nlohmann::json>(&a.body);
    EXPECT_TRUE(a.ok) << (json ? json->dump() : "<bytes>");
    return json != nullptr ? *json : nlohmann::json("<bytes>");
  }

  // The single worker runs jobs in order: once a later job has run, every earlier one has too.
  void drain() {
    std::promise<void> done;
    auto future = done.get_future();
    // This has to be a call that is granted and reaches the window plug-in, because one entry is
    // removed from that log below. The plug-in writes the entry before it returns its reply, so it
    // is there once the answer has come.
    dispatcher_->dispatch(make_call("plugin:window|inner_size"), [&done](CallAnswer) { done.set_value(); });
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // Removing the last entry is right only while no other window call is running or queued, so a
    // test must not dispatch from a second thread during a drain.
    std::lock_guard lock(window_->mutex);
    window_->commands.pop_back();  // the drain call itself
    window_->threads.pop_back();
    window_->grants.pop_back();
  }

  std::shared_ptr<PluginLog> window_ = std::make_shared<PluginLog>();
  std::shared_ptr<PluginLog> autostart_ = std::make_shared<PluginLog>();
  std::shared_ptr<PluginLog> shell_ = std::make_shared<PluginLog>();
  // Guards reports_, which the report callback appends to and the tests read.
  std::mutex reports_mutex_;
  std::vector<std::string> reports_;
  // Declared last and therefore destroyed first: the report callback locks reports_mutex_ and
  // writes to reports_, which must still exist while the dispatcher goes away.
  std::unique_ptr<qv::framework::Dispatcher> dispatcher_;
};

TEST_F(Dispatch, LocalPageInMainIsGrantedAndRunsOnAWorker) {
  EXPECT_EQ(reply(make_call("plugin:window|inner_size")), nlohmann::json({{"width", 1200}}));
  std::lock_guard lock(window_->mutex);
  ASSERT_EQ(window_->commands, std::vector<std::string>{"inner_size"});
  // The command must not run on the thread that called dispatch(), since a slow handler would hold
  // that thread up.
  EXPECT_NE(window_->threads.front(), std::this_thread::get_id());
  // The plug-in also learns which grant admitted the call; here it is one whose first window
  // pattern is "main".
  ASSERT_NE(window_->grants.front(), nullptr);
  EXPECT_EQ(window_->grants.front()->window_patterns.front(), "main");
}

// Access is decided before the plug-in is looked up, so "plugin:nothing|here" gets the ACL text
// and not "not found". The text repeats the command exactly as it was sent.
TEST_F(Dispatch, RefusedCallsGetTheAclTextAndNeverReachThePlugin) {
  struct Case {
    const char* command;
    const char* page;
    const char* window;
  };
  // Window labels are compared with their case, so "Main" is not "main". A host that merely begins
  // with the local one is remote. In the last row the command is "inner_size|x", which the grant
  // for "inner_size" does not cover.
  const Case cases[] = {
      {"plugin:window|inner_size", kLocalPage, "settings"},   // local page, other window
      {"plugin:window|inner_size", kLocalPage, "Main"},
      {"plugin:window|inner_size", kServicePage, "main"},     // remote page
      {"plugin:autostart|is_enabled", kServicePage, "main"},
      {"plugin:autostart|is_enabled", "http://qorvelan.localhost.evil.com/", "main"},
      {"plugin:autostart|is_enabled", "https://qorvelan.localhost/", "main"},
      {"plugin:autostart|enable", "http://ipc.example.com/", "main"},
      {"plugin:shell|open", kLocalPage, "main"},              // granted to nobody
      {"plugin:shell|open", kServicePage, "main"},
      {"plugin:nothing|here", kLocalPage, "main"},
      {"plugin:window", kLocalPage, "main"},                  // no "|": empty command, still checked
      {"plugin:", kLocalPage, "main"},
      {"plugin:window|inner_size|x", kLocalPage, "main"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_text(make_call(c.command, nlohmann::json::object(), c.page, c.window)),
              std::string("Command ") + c.command + " not allowed by ACL")
        << c.command << " from " << c.page << " in " << c.window;
  }
  // The window log is empty too, although each drain went through it, because drain() takes its
  // own entry out again.
  for (const auto& log : {window_, autostart_, shell_}) {
    std::lock_guard lock(log->mutex);
    EXPECT_TRUE(log->commands.empty());
  }
}

// These calls pass the access check and fail one step later, either because the plug-in returns
// nullopt or because none has that name. The text then holds the bare command, "title", while the
// ACL text holds the full "plugin:window|title".
TEST_F(Dispatch, GrantedButUnprovidedCommandsAreNotFound) {
  EXPECT_EQ(error_text(make_call("plugin:window|title")), "Command title not found");    // plug-in lacks it
  EXPECT_EQ(error_text(make_call("plugin:menu|popup")), "Command popup not found");      // no such plug-in
  EXPECT_EQ(reply(make_call("plugin:autostart|is_enabled")), true);
}

TEST_F(Dispatch, AppGroupAnswersFromTheContext) {
  EXPECT_EQ(reply(make_call("plugin:app|name")), "Qorvelan 2025");
  EXPECT_EQ(reply(make_call("plugin:app|version")), "1.0.1");
  EXPECT_EQ(reply(make_call("plugin:app|identifier")), "uz.qorvelan.desktop");
  EXPECT_EQ(reply(make_call("plugin:app|framework_version")), std::string(qv::framework::kFrameworkVersion));
  EXPECT_EQ(reply(make_call("plugin:app|bundle_type")), QV_EXPECTED_BUNDLE_NAME);
  // Even a harmless read such as the version is refused to a remote page: the access check looks
  // at the page and not only at the command.
  EXPECT_EQ(error_text(make_call("plugin:app|version", nlohmann::json::object(), kServicePage)),
            "Command plugin:app|version not allowed by ACL");
}

// Listeners are counted per window label and event name. Two different handlers for one event
// count as two, and removing one leaves the other in place.
TEST_F(Dispatch, PagesRegisterAndRemoveApplicationEventListeners) {
  // 4000000000 is above the largest signed 32-bit number, 2147483647, yet still a valid
  // identifier. It would come out wrong if handlers were kept as a plain int.
  const nlohmann::json args = {{"event", "qorvelan://sinov"}, {"handler", 4000000000u}};
  EXPECT_EQ(reply(make_call("plugin:app|register_listener", args)), nullptr);
  EXPECT_EQ(reply(make_call("plugin:app|register_listener", {{"event", "qorvelan://sinov"}, {"handler", 7}})), nullptr);
  EXPECT_EQ(qv::shell::listener_count("main", "qorvelan://sinov"), 2u);
  EXPECT_EQ(reply(make_call("plugin:app|remove_listener", args)), nullptr);
  EXPECT_EQ(reply(make_call("plugin:app|remove_listener", args)), nullptr);  // already gone: still fine
  EXPECT_EQ(qv::shell::listener_count("main", "qorvelan://sinov"), 1u);

  // The handler has to be a whole number from 0 to 4294967295. The rows try one below, one above
  // and a fraction, which is refused and not rounded.
  const std::pair<nlohmann::json, std::string> refused[] = {
      {{{"handler", 1}}, "invalid args `event` for command `register_listener`: command register_listener missing "
                         "required key event"},
      {{{"event", 5}, {"handler", 1}}, "invalid args `event` for command `register_listener`: expected a string"},
      {{{"event", "e"}}, "invalid args `handler` for command `register_listener`: command register_listener missing "
                         "required key handler"},
      {{{"event", "e"}, {"handler", -1}},
       "invalid args `handler` for command `register_listener`: expected a callback identifier (0 to 4294967295)"},
      {{{"event", "e"}, {"handler", 4294967296u}},
       "invalid args `handler` for command `register_listener`: expected a callback identifier (0 to 4294967295)"},
      {{{"event", "e"}, {"handler", 1.5}},
       "invalid args `handler` for command `register_listener`: expected a callback identifier (0 to 4294967295)"},
  };
  for (const auto& [bad, text] : refused) {
    EXPECT_EQ(error_text(make_call("plugin:app|register_listener", bad)), text) << bad.dump();
  }
  // A refused registration leaves nothing behind, even where the event name itself was valid.
  EXPECT_EQ(qv::shell::listener_count("main", "e"), 0u);
}

// The application's own commands have no access check: the same answer goes to a local page, a
// remote page and a window with another label. Arguments are still checked.
TEST_F(Dispatch, GreetAnswersEveryPageInEveryWindow) {
  const std::string expected = std::string("Hello, Aziz! ") + kGreeting;
  EXPECT_EQ(reply(make_call("greet", {{"name", "Aziz"}}, kLocalPage, "main")), expected);
  EXPECT_EQ(reply(make_call("greet", {{"name", "Aziz"}}, kServicePage, "main")), expected);
  EXPECT_EQ(reply(make_call("greet", {{"name", "Aziz"}}, "https://elsewhere.example/", "other")), expected);
  EXPECT_EQ(error_text(make_call("greet")),
            "invalid args `name` for command `greet`: command greet missing required key name");
  // A bytes payload has no keys to look in, so its error differs from the one for a JSON object
  // without "name".
  PageCall bytes = make_call("greet");
  bytes.payload = qv::framework::Bytes{1, 2, 3};
  EXPECT_EQ(error_text(std::move(bytes)),
            "invalid args `name` for command `greet`: command greet expected a value for key name but the IPC "
            "call used a bytes payload");
}

// Own names have to match exactly, with no trimming, case folding or prefix match.
// "Plugin:app|name" is in the list because only the lower-case "plugin:" marks a plug-in command;
// anything else is taken as an own name and gets "not found" instead of the ACL text.
TEST_F(Dispatch, OtherOwnNamesAreNotFound) {
  for (const char* name : {"Greet", "GREET", "gree", "greet ", " greet", "greets", "gre3t", "", "plugin",
                           "Plugin:app|name", "plugin-app|name", "app|name"}) {
    EXPECT_EQ(error_text(make_call(name, {{"name", "x"}})), std::string("Command ") + name + " not found") << name;
  }
}

// An exception that left a worker's thread function would end the whole process, and the page
// would wait for its answer. It has to become a failure answer instead. This test builds its own
// dispatcher because the fixture's handlers do not throw.
TEST_F(Dispatch, AThrowingHandlerStillAnswersOnce) {
  auto context = qv::definition::make_application_context();
  ASSERT_TRUE(context);
  qv::framework::Dispatcher dispatcher(qv::framework::DispatcherSetup{
      .context = std::make_shared<const qv::definition::ApplicationContext>(std::move(*context)),
      .call_key = kKey,
      .local_bases = {qv::url::parse("http://qorvelan.localhost/").value()},
      .plugins = {Plugin{.name = "path",
                         .page_scripts = {},
                         .commands = [](const CommandRequest&) -> std::optional<CallAnswer> {
                           throw std::runtime_error("handler blew up");
                         }}},
      .own_commands = [](const CommandRequest&) -> std::optional<CallAnswer> { throw std::bad_alloc(); },
      .workers = 2,
      .report = [](std::string_view) {}});
  // One call for each route: the plug-in handler throws a runtime_error, the own-command handler a
  // bad_alloc.
  for (const char* command : {"plugin:path|join", "greet"}) {
    std::promise<CallAnswer> promise;
    auto future = promise.get_future();
    dispatcher.dispatch(make_call(command), [&promise](CallAnswer a) { promise.set_value(std::move(a)); });
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready) << command;
    EXPECT_FALSE(future.get().ok) << command;
  }
}

// A call without the right key gets no answer at all, not even a refusal, and leaves one line in
// the report.
TEST_F(Dispatch, WrongOrMissingKeyDropsTheCallSilentlyForThePage) {
  const std::string right = kKey;
  // Near misses as well as plainly wrong keys: one character short, one too many, the last one
  // changed, the first in another case, and one of equal length. A comparison that stopped at the
  // shorter length or ignored case would let some of them through.
  const std::vector<std::string> wrong_keys{"", "x", right.substr(0, 19), right + "!", "rP0J5m+eC6*I3wDx<9q?",
                                           "RP0J5m+eC6*I3wDx<9q!", std::string(20, '0')};
  for (const std::string& key : wrong_keys) {
    for (const char* command : {"greet", "plugin:window|inner_size", "plugin:autostart|is_enabled"}) {
      std::atomic<int> answered{0};
      dispatcher_->dispatch(make_call(command, {{"name", "x"}}, kLocalPage, "main", key),
                            [&answered](CallAnswer) { ++answered; });
      drain();  // anything the call had queued has run by now
      EXPECT_EQ(answered.load(), 0) << "key '" << key << "' " << command;
    }
  }
  {
    std::lock_guard lock(window_->mutex);
    // Each drain removes its own entry, so anything left here would be a dropped call that ran all
    // the same.
    EXPECT_TRUE(window_->commands.empty());
  }
  std::lock_guard lock(reports_mutex_);
  // Seven keys with three commands each make 21 lines. The drain calls carry the right key and
  // must add none.
  ASSERT_EQ(reports_.size(), wrong_keys.size() * 3);  // one line per dropped call
  for (const std::string& line : reports_) {
    EXPECT_EQ(line.find(right), std::string::npos);
    // This beginning is shared by the right key and several of the wrong ones, so a report that
    // quoted even the start of a key would be caught.
    EXPECT_EQ(line.find("rP0J5m"), std::string::npos);  // not even part of either key
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_FALSE(line.empty());
  }
}

// A call that could not be decoded carries its refusal text in place of a command. With the right
// key, that text is the answer: the empty command name does not lead to "not found", and the
// remote page does not matter.
TEST_F(Dispatch, AnUndecodableCallIsAnsweredWithItsRefusalOnlyWithTheKey) {
  PageCall refused;
  refused.refusal = "the call's arguments are not valid JSON";
  refused.page_url = kServicePage;
  refused.window_label = "main";
  refused.key = kKey;
  EXPECT_EQ(error_text(refused), "the call's arguments are not valid JSON");

  std::atomic<int> answered{0};
  // Only the key changes between the two calls, so the silence that follows is due to the key
  // alone.
  refused.key = "wrong";
  dispatcher_->dispatch(refused, [&answered](CallAnswer) { ++answered; });
  drain();
  EXPECT_EQ(answered.load(), 0) << "a caller without the key learns nothing about its call";
}

// A repeated call is recognised by its callback identifier and document number, which only this
// test fills in. The repeat must not run the command again but still needs an answer of its own.
TEST_F(Dispatch, ACallRepeatedWithItsCallbackRunsItsCommandOnceAndOnlyCallsWithTheKeyCount) {
  PageCall call = make_call("plugin:autostart|is_enabled");
  call.callback = 41;
  call.document = qv::framework::new_document_number();

  // Someone without the key uses the identifier first: dropped, and no reason to ignore the page's call.
  PageCall forged = call;
  // The copy keeps the callback and document number. If it were remembered before its key was
  // checked, the page's own call would look like a repeat and not run.
  forged.key = "wrong";
  dispatcher_->dispatch(forged, [](CallAnswer) { ADD_FAILURE() << "a call without the key was answered"; });

  // The page's call, and the same call again (a transport retry): one run, and an answer for each (the
  // first call's, or, when that was already given, word that the call was carried out).
  auto answers = std::make_shared<std::vector<nlohmann::json>>();
  auto answers_mutex = std::make_shared<std::mutex>();
  const auto record = [answers, answers_mutex](CallAnswer answer) {
    std::lock_guard lock(*answers_mutex);
    answers->push_back(std::get<nlohmann::json>(answer.body));
  };
  dispatcher_->dispatch(call, record);
  dispatcher_->dispatch(call, record);
  drain();
  {
    std::lock_guard lock(*answers_mutex);
    // Two answers to two calls: the repeat is neither dropped nor answered twice.
    ASSERT_EQ(answers->size(), 2u);
    EXPECT_EQ(answers->front(), true);
    // What the second answer holds depends on timing. If the first call was still open when the
    // repeat arrived, both get its result, true; if it was already answered, the repeat gets the
    // fixed text. Both are correct, so the test must not insist on one.
    if (answers->back() != true) {
      EXPECT_EQ(answers->back(), qv::framework::call_already_answered_text());
    }
  }
  std::lock_guard lock(autostart_->mutex);
  // One entry for two answers: this is what shows that the command ran a single time.
  EXPECT_EQ(autostart_->commands, std::vector<std::string>{"is_enabled"});
}

// The counters are declared outside the block, so they outlive the pool whose jobs hold them by
// reference. With two workers and 200 jobs of at least 50 microseconds, the work takes 5
// milliseconds or more, so the destructor normally starts with jobs still queued. A pool that
// discarded them would end below 200.
TEST(WorkerPool, RunsEveryQueuedJobOffTheCallerBeforeStopping) {
  std::atomic<int> done{0};
  std::atomic<int> on_caller{0};
  const auto caller = std::this_thread::get_id();
  {
    qv::framework::WorkerPool pool(2);
    for (int i = 0; i < 200; ++i) {
      pool.post([&] {
        if (std::this_thread::get_id() == caller) ++on_caller;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        ++done;
      });
    }
  }  // the destructor lets the queue run dry, then joins
  EXPECT_EQ(done.load(), 200);
  EXPECT_EQ(on_caller.load(), 0);
}

// Without the exact prefix "plugin:" the whole name is an own command. After the prefix, the first
// bar separates plug-in and command.
TEST(CommandName, SplitAtTheFirstBar) {
  using qv::framework::split_command_name;
  const auto own = split_command_name("greet");
  EXPECT_FALSE(own.is_plugin);
  EXPECT_EQ(own.command, "greet");
  const auto full = split_command_name("plugin:autostart|is_enabled");
  EXPECT_TRUE(full.is_plugin);
  EXPECT_EQ(full.plugin, "autostart");
  EXPECT_EQ(full.command, "is_enabled");
  // A missing bar is no parse error: the command is merely empty, and the access check then
  // refuses it.
  const auto no_bar = split_command_name("plugin:window");
  EXPECT_TRUE(no_bar.is_plugin);
  EXPECT_EQ(no_bar.plugin, "window");
  EXPECT_EQ(no_bar.command, "");
  // Later bars stay in the command, so "a|b|c" cannot pass for the command "b" of plug-in "a".
  const auto two_bars = split_command_name("plugin:a|b|c");
  EXPECT_EQ(two_bars.plugin, "a");
  EXPECT_EQ(two_bars.command, "b|c");
  EXPECT_FALSE(split_command_name("Plugin:a|b").is_plugin);
  EXPECT_FALSE(split_command_name("plugin").is_plugin);
}

}  // namespace
