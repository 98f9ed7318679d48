/*
 * Drives the dispatcher from a page's call to its answer: the check of the key, the check of the
 * permission, the command run on a worker, and the answer handed to the call's responder. The
 * fixture's harness has recording plug-ins that show whether a command ran, on which thread and
 * under which grant; tests that need other handlers build their own dispatcher. Gates and Arrivals
 * form a pair for the concurrency test: one holds commands until the test lets them go, the other
 * collects what comes back. The worker pool and the splitting of names are also tested alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "definition/application_context.hpp"
#include "framework/commands/dispatch.hpp"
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
  // No value means that there is no such command, which the dispatcher turns into "Command ech0
  // not found".
  if (request.name != "echo") return std::nullopt;
  return CallAnswer::success(std::get<nlohmann::json>(request.payload));
}

class Dispatch : public ::testing::Test {
 protected:
  // Both logs have to stay above harness_: members are initialised in the order of their
  // declaration, and the harness's initializer hands these pointers to its plug-ins.
  std::shared_ptr<qv::test::PluginLog> autostart_ = std::make_shared<qv::test::PluginLog>();
  std::shared_ptr<qv::test::PluginLog> shell_ = std::make_shared<qv::test::PluginLog>();
  qv::test::DispatchHarness harness_{{recording_plugin("autostart", autostart_, "is_enabled", true),
                                      recording_plugin("shell", shell_, "open", nullptr)},
                                     &echo_command};

  qv::framework::Dispatcher& dispatcher() { return harness_.dispatcher(); }
  const std::shared_ptr<qv::test::PluginLog>& window_log() { return harness_.window_log; }
  nlohmann::json reply(PageCall call) { return harness_.reply(std::move(call)); }
  std::string error_text(PageCall call) { return harness_.error_text(std::move(call)); }
  void drain() { harness_.drain(); }
};

TEST_F(Dispatch, OwnCommandsAnswerEveryPageInEveryWindow) {
  // Own commands pass without a grant, so even a remote page in a window other than main is
  // answered.
  for (const char* page : {kLocalPage, kServicePage, "https://elsewhere.example/"}) {
    EXPECT_EQ(reply(make_call("echo", {{"n", 1}}, page, "other")), nlohmann::json({{"n", 1}})) << page;
  }
  EXPECT_EQ(error_text(make_call("ech0")), "Command ech0 not found");
}

TEST_F(Dispatch, LocalPageInMainIsGrantedAndRunsOnAWorker) {
  EXPECT_EQ(reply(make_call("plugin:window|inner_size")), nlohmann::json({{"width", 1200}}));
  // The plug-in writes its log on a worker, so the log is read under its mutex.
  std::lock_guard lock(window_log()->mutex);
  ASSERT_EQ(window_log()->commands, std::vector<std::string>{"inner_size"});
  EXPECT_NE(window_log()->threads.front(), std::this_thread::get_id());
  // The grant that let the call through reaches the plug-in with the request.
  ASSERT_NE(window_log()->grants.front(), nullptr);
  EXPECT_EQ(window_log()->grants.front()->window_patterns.front(), "main");
}

TEST_F(Dispatch, RefusedCallsGetTheAclTextAndNeverReachThePlugin) {
  struct Case {
    const char* command;
    const char* page;
    const char* window;
  };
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
  // The shell plug-in does provide "open", so its empty log shows that the call was stopped before
  // the plug-in and did not merely miss a command.
  for (const auto& log : {window_log(), autostart_, shell_}) {
    std::lock_guard lock(log->mutex);
    EXPECT_TRUE(log->commands.empty());
  }
}

TEST_F(Dispatch, GrantedButUnprovidedCommandsAreNotFound) {
  // Permission is checked first and the command looked up afterwards. The text then names only the
  // part after the bar, whereas a refusal repeats the whole name.
  EXPECT_EQ(error_text(make_call("plugin:window|title")), "Command title not found");    // plug-in lacks it
  EXPECT_EQ(error_text(make_call("plugin:menu|popup")), "Command popup not found");      // no such plug-in
  EXPECT_EQ(reply(make_call("plugin:autostart|is_enabled")), true);
}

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
  // The first command throws from the plug-in's handler, the second from the own command's. Both
  // exceptions have to be caught on the worker, as one that leaves a thread's function ends the
  // program.
  for (const char* command : {"plugin:path|join", "echo"}) {
    std::promise<CallAnswer> promise;
    auto future = promise.get_future();
    dispatcher.dispatch(make_call(command), [&promise](CallAnswer a) { promise.set_value(std::move(a)); });
    // The wait is bounded, so a lost answer fails the test instead of hanging it.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready) << command;
    EXPECT_FALSE(future.get().ok) << command;
  }
}

TEST_F(Dispatch, WrongOrMissingKeyDropsTheCallSilentlyForThePage) {
  const std::string right = kKey;
  // Beside an empty and a short key there are the first 19 characters of the right one and the
  // right one with a character added, so comparing only a common prefix would not pass.
  const std::vector<std::string> wrong_keys{"", "x", right.substr(0, 19), right + "!", "rP0J5m+eC6*I3wDx<9q?",
                                           "RP0J5m+eC6*I3wDx<9q!", std::string(20, '0')};
  for (const std::string& key : wrong_keys) {
    for (const char* command : {"echo", "plugin:window|inner_size", "plugin:autostart|is_enabled"}) {
      // The responder refers to this counter, which ends with the loop body, so the queue has to
      // be drained before then.
      std::atomic<int> answered{0};
      dispatcher().dispatch(make_call(command, {{"name", "x"}}, kLocalPage, "main", key),
                            [&answered](CallAnswer) { ++answered; });
      drain();  // anything the call had queued has run by now
      EXPECT_EQ(answered.load(), 0) << "key '" << key << "' " << command;
    }
  }
  {
    // In a block of its own, so that this lock is released before the one for the reports is
    // taken.
    std::lock_guard lock(window_log()->mutex);
    EXPECT_TRUE(window_log()->commands.empty());
  }
  std::lock_guard lock(harness_.reports_mutex);
  // Seven keys with three commands each make 21 lines.
  ASSERT_EQ(harness_.reports.size(), wrong_keys.size() * 3);  // one line per dropped call
  for (const std::string& line : harness_.reports) {
    // A report that held the right key would give it to whoever reads the log.
    EXPECT_EQ(line.find(right), std::string::npos);
    EXPECT_EQ(line.find("rP0J5m"), std::string::npos);  // not even part of either key
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_FALSE(line.empty());
  }
}

TEST_F(Dispatch, AnUndecodableCallIsAnsweredWithItsRefusalOnlyWithTheKey) {
  // Set up field by field with no command, as for a call that could not be decoded.
  PageCall refused;
  refused.refusal = "the call's arguments are not valid JSON";
  refused.page_url = kServicePage;
  refused.window_label = "main";
  refused.key = kKey;
  // The page is remote, yet it is told the refusal, because its key is right.
  EXPECT_EQ(error_text(refused), "the call's arguments are not valid JSON");

  std::atomic<int> answered{0};
  refused.key = "wrong";
  dispatcher().dispatch(refused, [&answered](CallAnswer) { ++answered; });
  drain();
  EXPECT_EQ(answered.load(), 0) << "a caller without the key learns nothing about its call";
}

TEST_F(Dispatch, ACallRepeatedWithItsCallbackRunsItsCommandOnceAndOnlyCallsWithTheKeyCount) {
  PageCall call = make_call("plugin:autostart|is_enabled");
  // Only calls with the same callback and document count as repeats, so both are set before the
  // call is copied.
  call.callback = 41;
  call.document = qv::framework::new_document_number();

  // Someone without the key uses the identifier first: dropped, and no reason to ignore the page's call.
  PageCall forged = call;
  forged.key = "wrong";
  dispatcher().dispatch(forged, [](CallAnswer) { ADD_FAILURE() << "a call without the key was answered"; });

  // The page's call, and the same call again (a transport retry): one run, and an answer for each (the
  // first call's, or, when that was already given, word that the call was carried out).
  auto answers = std::make_shared<std::vector<nlohmann::json>>();
  // The responder copies these pointers, so an answer that comes after the test has returned still
  // has a place to go.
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
  // One entry in the log for two deliveries shows that the repeat did not run the command.
  EXPECT_EQ(autostart_->commands, std::vector<std::string>{"is_enabled"});
}

// Plug-in commands whose finish the test decides: each call waits for its gate to open, then answers
// with the number it carried. How many run at once shows in the started count.
class Gates {
 public:
  // Counts the call, wakes wait_started and then sleeps until the gate opens or 20 seconds have
  // passed. The wait releases the mutex, so all workers can stand here together. The answer
  // carries a hash of the thread's identifier, from which the test counts the workers that took
  // part.
  std::optional<CallAnswer> run(const CommandRequest& request) {
    const auto& args = std::get<nlohmann::json>(request.payload);
    const int n = args.at("n").get<int>();
    std::unique_lock lock(mutex_);
    ++started_;
    ++runs_[n];
    changed_.notify_all();
    // The condition is tested before sleeping, so a gate opened ahead of its call still lets it
    // through. A gate never closes again.
    if (!changed_.wait_for(lock, std::chrono::seconds(20), [&] { return open_.contains(n); })) {
      return CallAnswer::failure("gate " + std::to_string(n) + " never opened");
    }
    return CallAnswer::success({{"n", n}, {"thread", std::hash<std::thread::id>{}(std::this_thread::get_id())}});
  }

  void open(int n) {
    std::lock_guard lock(mutex_);
    open_.insert(n);
    changed_.notify_all();
  }

  // Lets every waiting call finish, so that a failed check does not keep the workers waiting.
  void open_all() {
    std::lock_guard lock(mutex_);
    for (const auto& [n, runs] : runs_) open_.insert(n);
    changed_.notify_all();
  }

  // started_ only grows, so count is a total since the start and not the number of calls waiting
  // now.
  bool wait_started(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return started_ >= count; });
  }

  // Returns a copy made under the lock, so the caller can read it while commands still run.
  std::map<int, int> runs() {
    std::lock_guard lock(mutex_);
    return runs_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int started_ = 0;
  std::set<int> open_;
  std::map<int, int> runs_;  // by call number
};

// Every answer a call's responders got, in the order the answers came.
class Arrivals {
 public:
  // Files each answer under the number given at dispatch, not the one in its body, so a mix-up
  // shows when the test compares the two.
  qv::framework::Responder responder(int n) {
    return [this, n](CallAnswer answer) {
      std::lock_guard lock(mutex_);
      order_.push_back(n);
      answers_[n].push_back(std::move(answer));
      arrived_.notify_all();
    };
  }

  bool wait_for(int n, std::size_t count) {
    std::unique_lock lock(mutex_);
    // answers_[n] makes an empty list for a call that has no answer yet, so asking early is
    // allowed.
    return arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return answers_[n].size() >= count; });
  }

  std::vector<CallAnswer> of(int n) {
    std::lock_guard lock(mutex_);
    return answers_[n];
  }

  std::vector<int> order() {
    std::lock_guard lock(mutex_);
    return order_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<int> order_;
  std::map<int, std::vector<CallAnswer>> answers_;
};

TEST(DispatchWorkers, CallsFinishOutOfOrderAndEveryAnswerReachesItsOwnCallOnce) {
  constexpr int kWorkers = 4;
  constexpr int kRounds = 25;
  auto gates = std::make_shared<Gates>();
  Arrivals arrivals;  // before the dispatcher: its workers answer into it until they are joined
  auto context = qv::definition::make_application_context();
  ASSERT_TRUE(context);
  qv::framework::Dispatcher dispatcher(qv::framework::DispatcherSetup{
      .context = std::make_shared<const qv::definition::ApplicationContext>(std::move(*context)),
      .call_key = kKey,
      .local_bases = {qv::url::parse("http://qorvelan.localhost/").value()},
      .plugins = {Plugin{.name = "window",
                         .page_scripts = {},
                         .commands = [gates](const CommandRequest& request) { return gates->run(request); }}},
      .own_commands = nullptr,
      .workers = kWorkers,
      .report = [](std::string_view line) { ADD_FAILURE() << line; }});
  // Declared after the dispatcher and so destroyed before it. If a check ends the test early, the
  // gates open first, and the dispatcher's workers can finish.
  const std::unique_ptr<Gates, void (*)(Gates*)> open_at_end(gates.get(), [](Gates* g) { g->open_all(); });
  const std::uint64_t document = qv::framework::new_document_number();
  const auto call_number = [&](int n) {
    PageCall call = make_call("plugin:window|inner_size", {{"n", n}});
    // Each number has a callback of its own within the one document, so only a second dispatch of
    // the same number is a repeat.
    call.callback = 1000 + n;
    call.document = document;
    return call;
  };

  // The fixed seed gives the same finishing order on every run of one build.
  std::mt19937 shuffle(20240611);
  std::vector<int> finish_order;
  std::set<std::size_t> threads;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<int> numbers;
    // Round 2, for example, uses the calls 8 to 11.
    for (int i = 0; i < kWorkers; ++i) numbers.push_back(round * kWorkers + i);
    for (int n : numbers) dispatcher.dispatch(call_number(n), arrivals.responder(n));
    // A transport's repeat while the first delivery still runs: no second run, the first one's answer.
    dispatcher.dispatch(call_number(numbers[1]), arrivals.responder(numbers[1]));
    // One call per worker, all waiting at once: the workers run side by side.
    ASSERT_TRUE(gates->wait_started((round + 1) * kWorkers)) << "round " << round;

    // Shuffled only now, because the repeat above relies on numbers[1] being the round's second
    // call.
    std::shuffle(numbers.begin(), numbers.end(), shuffle);
    for (int n : numbers) {
      gates->open(n);
      // That second call has a repeat waiting on it and gets two answers: in round 2 it is call 9.
      const std::size_t expected = n == round * kWorkers + 1 ? 2 : 1;
      // Waiting for each answer before the next gate opens fixes the order of arrival, which is
      // compared with finish_order below.
      ASSERT_TRUE(arrivals.wait_for(n, expected)) << "call " << n;
      finish_order.push_back(n);
    }
  }
  // Once answered, a repeat is told so; it does not run again.
  dispatcher.dispatch(call_number(0), arrivals.responder(0));
  ASSERT_TRUE(arrivals.wait_for(0, 2));

  for (int n = 0; n < kRounds * kWorkers; ++n) {
    const auto answers = arrivals.of(n);
    // A remainder of 1 marks the 25 calls repeated within their round, and call 0 was repeated
    // after the last one, so 26 calls have two answers and 74 have one.
    const std::size_t expected = n % kWorkers == 1 || n == 0 ? 2 : 1;
    ASSERT_EQ(answers.size(), expected) << "call " << n;
    ASSERT_TRUE(answers.front().ok) << "call " << n;
    const auto& body = std::get<nlohmann::json>(answers.front().body);
    EXPECT_EQ(body.at("n"), n) << "call " << n << " got another call's answer";
    threads.insert(body.at("thread").get<std::size_t>());
    if (n == 0) {
      EXPECT_EQ(std::get<nlohmann::json>(answers.back().body), qv::framework::call_already_answered_text());
    } else if (expected == 2) {
      EXPECT_EQ(std::get<nlohmann::json>(answers.back().body), body) << "the repeat of call " << n;
    }
  }
  // Each round holds four calls at once, which takes all four workers, so each thread has to turn
  // up.
  EXPECT_EQ(threads.size(), static_cast<std::size_t>(kWorkers));
  // The answers came in the order the gates opened, which is not the order the calls were made.
  std::vector<int> arrived;
  // Both answers to a repeated call come before the next gate opens, so equal neighbours are
  // merged: 5, 5, 4 becomes 5, 4.
  for (int n : arrivals.order()) {
    if (arrived.empty() || arrived.back() != n) arrived.push_back(n);
  }
  // This entry was not merged away, since the last round ended with one of the calls 96 to 99.
  arrived.pop_back();  // the late repeat of call 0
  EXPECT_EQ(arrived, finish_order);
  std::vector<int> in_call_order(finish_order);
  std::sort(in_call_order.begin(), in_call_order.end());
  // Guards the comparison above, which would show nothing had the shuffles left every round in
  // call order.
  EXPECT_NE(finish_order, in_call_order);
  for (const auto& [n, runs] : gates->runs()) EXPECT_EQ(runs, 1) << "call " << n << " ran " << runs << " times";
  EXPECT_EQ(gates->runs().size(), static_cast<std::size_t>(kRounds * kWorkers));
}

TEST(WorkerPool, RunsEveryQueuedJobOffTheCallerBeforeStopping) {
  std::atomic<int> done{0};
  std::atomic<int> on_caller{0};
  const auto caller = std::this_thread::get_id();
  {
    // The jobs hold the counters by reference, so the pool lives in an inner block and is gone
    // before they are.
    qv::framework::WorkerPool pool(2);
    // 200 jobs of at least 50 microseconds keep two threads busy for 5 milliseconds or more, so
    // jobs are most likely still queued when the destructor begins.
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

TEST(CommandName, SplitAtTheFirstBar) {
  using qv::framework::split_command_name;
  const auto own = split_command_name("echo");
  EXPECT_FALSE(own.is_plugin);
  EXPECT_EQ(own.command, "echo");
  const auto full = split_command_name("plugin:autostart|is_enabled");
  EXPECT_TRUE(full.is_plugin);
  EXPECT_EQ(full.plugin, "autostart");
  EXPECT_EQ(full.command, "is_enabled");
  const auto no_bar = split_command_name("plugin:window");
  // Without a bar it is still a plug-in name, so such a call goes to the permission check and not
  // to the own commands.
  EXPECT_TRUE(no_bar.is_plugin);
  EXPECT_EQ(no_bar.plugin, "window");
  EXPECT_EQ(no_bar.command, "");
  const auto two_bars = split_command_name("plugin:a|b|c");
  EXPECT_EQ(two_bars.plugin, "a");
  EXPECT_EQ(two_bars.command, "b|c");
  // The prefix counts only in lower case and with its colon; other names are taken as own
  // commands.
  EXPECT_FALSE(split_command_name("Plugin:a|b").is_plugin);
  EXPECT_FALSE(split_command_name("plugin").is_plugin);
}

}  // namespace
