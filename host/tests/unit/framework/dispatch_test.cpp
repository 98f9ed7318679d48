/*
 * Sends page calls through a dispatcher and checks which are answered, with what text, and on
 * which thread. A call without the right key gets no answer; with it, own commands serve the
 * tested pages and windows alike, while plug-in commands must pass the access list before the
 * plug-in is looked up and run on a worker. Plug-ins record what they ran in logs shared with the
 * tests, so a log is read under its mutex. Tests that expect silence drain the dispatcher before
 * they look at counters. The worker pool and the splitting of command names are also tested on
 * their own.
 */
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
#include "support/dispatch_harness.hpp"

namespace {

using qv::framework::CallAnswer;
using qv::framework::CommandRequest;
using qv::framework::PageCall;
using qv::framework::Plugin;
using qv::test::kCallKey;
using qv::test::kLocalPage;
using qv::test::kServicePage;
using qv::test::make_call;
using qv::test::recording_plugin;
constexpr const char* kKey = kCallKey;

// The one own command of these tests: answers its arguments back.
std::optional<CallAnswer> echo_command(const CommandRequest& request) {
  // An empty result means that the name is not handled here, and the dispatcher turns it into
  // "Command ech0 not found" for a misspelt name.
  if (request.name != "echo") return std::nullopt;
  // std::get throws if the payload holds something other than JSON, so calls to echo must carry
  // JSON arguments.
  return CallAnswer::success(std::get<nlohmann::json>(request.payload));
}

// GoogleTest builds a new fixture object for each test, so the logs and the harness start empty
// every time.
class Dispatch : public ::testing::Test {
 protected:
  // Both logs must be declared before harness_: members are initialised in order of declaration,
  // and the harness initialiser passes these pointers to the plug-ins.
  std::shared_ptr<qv::test::PluginLog> autostart_ = std::make_shared<qv::test::PluginLog>();
  std::shared_ptr<qv::test::PluginLog> shell_ = std::make_shared<qv::test::PluginLog>();
  // The shell plug-in is really there and would answer "open", so a refused call to it shows the
  // access list at work and not a missing plug-in.
  qv::test::DispatchHarness harness_{{recording_plugin("autostart", autostart_, "is_enabled", true),
                                      recording_plugin("shell", shell_, "open", nullptr)},
                                     &echo_command};

  qv::framework::Dispatcher& dispatcher() { return harness_.dispatcher(); }
  // The window plug-in is supplied by the harness and not by the list above, so its log is reached
  // through the harness.
  const std::shared_ptr<qv::test::PluginLog>& window_log() { return harness_.window_log; }
  nlohmann::json reply(PageCall call) { return harness_.reply(std::move(call)); }
  std::string error_text(PageCall call) { return harness_.error_text(std::move(call)); }
  void drain() { harness_.drain(); }
};

TEST_F(Dispatch, OwnCommandsAnswerEveryPageInEveryWindow) {
  for (const char* page : {kLocalPage, kServicePage, "https://elsewhere.example/"}) {
    EXPECT_EQ(reply(make_call("echo", {{"n", 1}}, page, "other")), nlohmann::json({{"n", 1}})) << page;
  }
  // The name has a zero in place of the "o". Without the "plugin:" prefix it is an own command, so
  // the answer is "not found" and not the access list text.
  EXPECT_EQ(error_text(make_call("ech0")), "Command ech0 not found");
}

TEST_F(Dispatch, LocalPageInMainIsGrantedAndRunsOnAWorker) {
  EXPECT_EQ(reply(make_call("plugin:window|inner_size")), nlohmann::json({{"width", 1200}}));
  // The log is filled on a worker thread, so the lock is needed even though the answer has already
  // arrived.
  std::lock_guard lock(window_log()->mutex);
  ASSERT_EQ(window_log()->commands, std::vector<std::string>{"inner_size"});
  EXPECT_NE(window_log()->threads.front(), std::this_thread::get_id());
  // The plug-in is handed the grant that let the call through. ASSERT ends the test on null,
  // before the next line dereferences the pointer.
  ASSERT_NE(window_log()->grants.front(), nullptr);
  EXPECT_EQ(window_log()->grants.front()->window_patterns.front(), "main");
}

TEST_F(Dispatch, RefusedCallsGetTheAclTextAndNeverReachThePlugin) {
  struct Case {
    const char* command;
    const char* page;
    const char* window;
  };
  // Window labels are compared with regard to case, so "Main" is not "main". A page is local only
  // if scheme and whole host match: a longer host that begins with the local one fails, and so
  // does https in place of http. "plugin:nothing|here" names no plug-in yet gets the access list
  // text, which shows that the check comes before the lookup.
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
    // The refusal repeats the full name as it was sent, prefix included, whereas the "not found"
    // text for a plug-in command has only the part after the bar.
    EXPECT_EQ(error_text(make_call(c.command, nlohmann::json::object(), c.page, c.window)),
              std::string("Command ") + c.command + " not allowed by ACL")
        << c.command << " from " << c.page << " in " << c.window;
  }
  // The error text alone would not show that the handler was skipped, so the logs of all three
  // plug-ins must be empty too.
  for (const auto& log : {window_log(), autostart_, shell_}) {
    std::lock_guard lock(log->mutex);
    EXPECT_TRUE(log->commands.empty());
  }
}

TEST_F(Dispatch, GrantedButUnprovidedCommandsAreNotFound) {
  // These two commands pass the access list, so the answer comes from the lookup after it.
  EXPECT_EQ(error_text(make_call("plugin:window|title")), "Command title not found");    // plug-in lacks it
  EXPECT_EQ(error_text(make_call("plugin:menu|popup")), "Command popup not found");      // no such plug-in
  EXPECT_EQ(reply(make_call("plugin:autostart|is_enabled")), true);
}

TEST_F(Dispatch, AThrowingHandlerStillAnswersOnce) {
  auto context = qv::definition::make_application_context();
  ASSERT_TRUE(context);
  // This test needs handlers that throw, so it builds its own dispatcher. One handler throws for a
  // plug-in command and the other for an own command, so both routes have to turn an exception
  // into an answer.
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
  for (const char* command : {"plugin:path|join", "echo"}) {
    std::promise<CallAnswer> promise;
    auto future = promise.get_future();
    // A promise takes a value only once: a second set_value would throw std::future_error.
    dispatcher.dispatch(make_call(command), [&promise](CallAnswer a) { promise.set_value(std::move(a)); });
    // The time limit turns a lost answer into a failed test; calling get() straight away would
    // block forever.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready) << command;
    EXPECT_FALSE(future.get().ok) << command;
  }
}

TEST_F(Dispatch, WrongOrMissingKeyDropsTheCallSilentlyForThePage) {
  const std::string right = kKey;
  // A comparison that stopped at the shorter length would accept the empty key, the 19-character
  // prefix and the right key with one character added. The other keys cover plainly different text
  // and changes to single characters.
  const std::vector<std::string> wrong_keys{"", "x", right.substr(0, 19), right + "!", "rP0J5m+eC6*I3wDx<9q?",
                                           "RP0J5m+eC6*I3wDx<9q!", std::string(20, '0')};
  for (const std::string& key : wrong_keys) {
    for (const char* command : {"echo", "plugin:window|inner_size", "plugin:autostart|is_enabled"}) {
      std::atomic<int> answered{0};
      dispatcher().dispatch(make_call(command, {{"name", "x"}}, kLocalPage, "main", key),
                            [&answered](CallAnswer) { ++answered; });
      // Draining also keeps the counter valid: the callback holds a reference to it, and it goes
      // out of scope at the end of this round.
      drain();  // anything the call had queued has run by now
      EXPECT_EQ(answered.load(), 0) << "key '" << key << "' " << command;
    }
  }
  {
    // The inner block releases the window log before the reports are locked, so the two mutexes
    // are never held together.
    std::lock_guard lock(window_log()->mutex);
    EXPECT_TRUE(window_log()->commands.empty());
  }
  std::lock_guard lock(harness_.reports_mutex);
  // Seven keys with three commands each make 21 dropped calls, so 21 lines are expected.
  ASSERT_EQ(harness_.reports.size(), wrong_keys.size() * 3);  // one line per dropped call
  for (const std::string& line : harness_.reports) {
    EXPECT_EQ(line.find(right), std::string::npos);
    EXPECT_EQ(line.find("rP0J5m"), std::string::npos);  // not even part of either key
    // A line break inside a report would make one dropped call look like two entries.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_FALSE(line.empty());
  }
}

TEST_F(Dispatch, AnUndecodableCallIsAnsweredWithItsRefusalOnlyWithTheKey) {
  PageCall refused;
  // With a refusal set there is no command to run; its text comes back unchanged as the error. The
  // page is the remote one, so this answer does not depend on the page being local.
  refused.refusal = "the call's arguments are not valid JSON";
  refused.page_url = kServicePage;
  refused.window_label = "main";
  refused.key = kKey;
  EXPECT_EQ(error_text(refused), "the call's arguments are not valid JSON");

  std::atomic<int> answered{0};
  // Only the key changes from the call above, so the key alone decides between an answer and
  // silence.
  refused.key = "wrong";
  dispatcher().dispatch(refused, [&answered](CallAnswer) { ++answered; });
  drain();
  EXPECT_EQ(answered.load(), 0) << "a caller without the key learns nothing about its call";
}

TEST_F(Dispatch, ACallRepeatedWithItsCallbackRunsItsCommandOnceAndOnlyCallsWithTheKeyCount) {
  PageCall call = make_call("plugin:autostart|is_enabled");
  // Callback and document number together identify the call. Both stay the same in the copies
  // below, which is what makes those count as repeats.
  call.callback = 41;
  call.document = qv::framework::new_document_number();

  // Someone without the key uses the identifier first: dropped, and no reason to ignore the page's call.
  PageCall forged = call;
  forged.key = "wrong";
  // This has to go first: if a dropped call marked the identifier as used, the page's own call
  // would be taken for a repeat and the command would not run.
  dispatcher().dispatch(forged, [](CallAnswer) { ADD_FAILURE() << "a call without the key was answered"; });

  // The page's call, and the same call again (a transport retry): one run, and an answer for each (the
  // first call's, or, when that was already given, word that the call was carried out).
  auto answers = std::make_shared<std::vector<nlohmann::json>>();
  // Answers can arrive on worker threads, so the vector needs a mutex. The callback captures both
  // shared pointers by value, which keeps them alive as long as any copy of it exists.
  auto answers_mutex = std::make_shared<std::mutex>();
  const auto record = [answers, answers_mutex](CallAnswer answer) {
    std::lock_guard lock(*answers_mutex);
    answers->push_back(std::get<nlohmann::json>(answer.body));
  };
  dispatcher().dispatch(call, record);
  dispatcher().dispatch(call, record);
  drain();
  {
    std::lock_guard lock(*answers_mutex);
    ASSERT_EQ(answers->size(), 2u);
    EXPECT_EQ(answers->front(), true);
    if (answers->back() != true) {
      EXPECT_EQ(answers->back(), qv::framework::call_already_answered_text());
    }
  }
  std::lock_guard lock(autostart_->mutex);
  // One entry after three dispatches: the forged call was dropped and the repeat did not run the
  // command again.
  EXPECT_EQ(autostart_->commands, std::vector<std::string>{"is_enabled"});
}

TEST(WorkerPool, RunsEveryQueuedJobOffTheCallerBeforeStopping) {
  std::atomic<int> done{0};
  std::atomic<int> on_caller{0};
  // The id is taken here because the same call inside a job returns the id of the thread that runs
  // the job.
  const auto caller = std::this_thread::get_id();
  {
    // The pool lives in an inner block after the counters, so its destructor finishes the jobs
    // that refer to them before they are read.
    qv::framework::WorkerPool pool(2);
    for (int i = 0; i < 200; ++i) {
      pool.post([&] {
        if (std::this_thread::get_id() == caller) ++on_caller;
        // With two workers, 200 jobs of at least 50 microseconds take 5 ms or more, so jobs are
        // likely to be still queued when the destructor starts.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        ++done;
      });
    }
  }  // the destructor lets the queue run dry, then joins
  EXPECT_EQ(done.load(), 200);
  EXPECT_EQ(on_caller.load(), 0);
}

TEST(CommandName, SplitAtTheFirstBar) {
  using qv::framework::split_command_name;
  const auto own = split_command_name("echo");
  EXPECT_FALSE(own.is_plugin);
  EXPECT_EQ(own.command, "echo");
  const auto full = split_command_name("plugin:autostart|is_enabled");
  EXPECT_TRUE(full.is_plugin);
  EXPECT_EQ(full.plugin, "autostart");
  EXPECT_EQ(full.command, "is_enabled");
  // A missing bar leaves the command empty but keeps is_plugin true, so such a name still goes to
  // the access list and is not tried as an own command.
  const auto no_bar = split_command_name("plugin:window");
  EXPECT_TRUE(no_bar.is_plugin);
  EXPECT_EQ(no_bar.plugin, "window");
  EXPECT_EQ(no_bar.command, "");
  // Later bars stay in the command, so "plugin:window|inner_size|x" asks for "inner_size|x" and
  // cannot use the grant for "inner_size".
  const auto two_bars = split_command_name("plugin:a|b|c");
  EXPECT_EQ(two_bars.plugin, "a");
  EXPECT_EQ(two_bars.command, "b|c");
  // The prefix must match exactly, with its case and its colon; other names are treated as own
  // commands.
  EXPECT_FALSE(split_command_name("Plugin:a|b").is_plugin);
  EXPECT_FALSE(split_command_name("plugin").is_plugin);
}

}  // namespace
