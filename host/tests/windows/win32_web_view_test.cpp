// The web view layer against the stand-in runtime in its working mode: what it registers on the web
// view, the content host, the bridge host (the run's key, a wrong key, preflight, malformed calls),
// the message transport, the rules for the program's own hosts, window events, the
// navigation and new-window hooks with the hand-off carried out after the event, a call the bridge
// sends twice, and what the window does when the page's process fails or stays busy, a top-level load
// fails or a certificate is not accepted, when the network comes back (through a stand-in Network List
// Manager), where drops from outside go, creations that fail and are tried again, and a new browser
// after the browser process ended. Page calls go through the real dispatcher, so the key check and the
// permission table are the program's own; process and load failures go through the program's own policy.

#include <gtest/gtest.h>

#include <windows.h>

#include <ole2.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "definition/application_context.hpp"
#include "definition/frontend.hpp"
#include "base/utf.hpp"
#include "desktop/content_scheme.hpp"
#include "framework/platform.hpp"
#include "framework/window/native_window.hpp"
#include "framework/bridge/post_wire.hpp"
#include "framework/commands/call_repeats.hpp"
#include "framework/commands/dispatch.hpp"
#include "framework/win32/embedded_view.hpp"
#include "framework/win32/webview/own_hosts.hpp"
#include "framework/win32/webview/page_failures.hpp"
#include "framework/win32/webview/popups.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"
#include "shell/link_policy.hpp"
#include "shell/link_policy_env.hpp"
#include "shell/notification_policy.hpp"
#include "shell/recovery_policy.hpp"
#include "url/url.hpp"
#include "win32_dragged_files.hpp"
#include "win32_network_list_stand_in.hpp"
#include "win32_request_glob.hpp"
#include "win32_test_support.hpp"

namespace qv::framework::win32 {

// The program registers with the stand-in manager instead of the system's.
HRESULT create_network_list_manager(IUnknown** manager) {
  return testing::make_stand_in_network_list_manager(manager);
}

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using webview::RegistryValueOverride;
using webview::ScratchFolder;

constexpr char kKey[] = "Qv7#key-0123456789ab";
constexpr char kLocalAddress[] = "http://qorvelan.localhost/";
constexpr char kServiceAddress[] = "https://qorvelan.uz/";

// ---- The stand-in runtime's test exports, once the program has loaded it ---------------------------

template <class Function>
Function fake_export(const char* name) {
  HMODULE module = ::GetModuleHandleW(L"EmbeddedBrowserWebView.dll");
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

json fake_state() {
  auto state = fake_export<const char* (*)()>("qv_fake_runtime_state");
  return state != nullptr ? json::parse(state()) : json();
}

int fake_request(const json& request) {
  auto raise = fake_export<int (*)(const char*)>("qv_fake_runtime_request");
  return raise != nullptr ? raise(request.dump().c_str()) : -1;
}

// The filters the program registers for its own hosts, as a runtime with source kinds takes them.
json own_host_filters(bool with_source_kinds = true) {
  json filters = json::array();
  for (const std::string& uri : webview::own_host_request_filters()) {
    json filter = {{"uri", uri}, {"context", 0}};
    if (with_source_kinds) filter["source_kinds"] = 0xFFFFFFFFu;
    filters.push_back(filter);
  }
  return filters;
}

json fake_exchange(int id) {
  auto read = fake_export<const char* (*)(int)>("qv_fake_runtime_exchange");
  return read != nullptr ? json::parse(read(id)) : json();
}

// The environment's processes the program has had listed: [{"kind", "ended"}].
json fake_processes() {
  auto read = fake_export<const char* (*)()>("qv_fake_runtime_processes");
  return read != nullptr ? json::parse(read()) : json();
}

bool fake_process_failed(webview2::COREWEBVIEW2_PROCESS_FAILED_KIND kind, int reason) {
  auto raise = fake_export<bool (*)(int, int)>("qv_fake_runtime_process_failed");
  return raise != nullptr && raise(static_cast<int>(kind), reason);
}

void fake_set_source(const std::string& address) {
  auto set = fake_export<void (*)(const char*)>("qv_fake_runtime_set_source");
  ASSERT_NE(set, nullptr);
  set(address.c_str());
}

bool fake_message(const json& message, const std::string& source) {
  auto raise = fake_export<bool (*)(const char*, const char*)>("qv_fake_runtime_message");
  return raise != nullptr && raise(message.dump().c_str(), source.c_str());
}

bool fake_content_loading(unsigned long long id) {
  auto raise = fake_export<bool (*)(unsigned long long)>("qv_fake_runtime_content_loading");
  return raise != nullptr && raise(id);
}

// Plans failures of the next creations (see the stand-in's qv_fake_runtime_fail_creations).
void fake_fail_creations(const json& plan) {
  auto fail = fake_export<void (*)(const char*)>("qv_fake_runtime_fail_creations");
  ASSERT_NE(fail, nullptr);
  fail(plan.dump().c_str());
}

// `count` failures of one creation stage, as planned for qv_fake_runtime_fail_creations.
json failures(int count, HRESULT result, bool returned) {
  json list = json::array();
  for (int i = 0; i < count; ++i) list.push_back({{"result", result}, {"returned", returned}});
  return list;
}

json fake_creations() {
  auto read = fake_export<const char* (*)()>("qv_fake_runtime_creations");
  return read != nullptr ? json::parse(read()) : json();
}

// Raises the end of the browser process of the environment made `back` creations ago; how many
// handlers heard it.
int fake_browser_exited(int back = 0, webview2::COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind =
                                          webview2::COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED) {
  auto raise = fake_export<int (*)(int, int)>("qv_fake_runtime_browser_exited");
  return raise != nullptr ? raise(back, static_cast<int>(kind)) : -1;
}

// The runtime without some of its later interfaces, while it lives.
class WithoutInterfaces {
 public:
  explicit WithoutInterfaces(const wchar_t* names) { ::SetEnvironmentVariableW(L"QV_FAKE_RUNTIME_WITHOUT", names); }
  ~WithoutInterfaces() { ::SetEnvironmentVariableW(L"QV_FAKE_RUNTIME_WITHOUT", nullptr); }
  WithoutInterfaces(const WithoutInterfaces&) = delete;
  WithoutInterfaces& operator=(const WithoutInterfaces&) = delete;
};

// Runs the loop thread's messages until `done` or the limit; true when done.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

void pump_for(std::chrono::milliseconds time) { (void)pump_until([] { return false; }, time); }

// The lines written to standard error while it lives.
class ErrorLines {
 public:
  explicit ErrorLines(const std::filesystem::path& file) : file_(file), previous_(::GetStdHandle(STD_ERROR_HANDLE)) {
    handle_ = ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    ::SetStdHandle(STD_ERROR_HANDLE, handle_);
  }
  ~ErrorLines() {
    ::SetStdHandle(STD_ERROR_HANDLE, previous_);
    ::CloseHandle(handle_);
  }
  ErrorLines(const ErrorLines&) = delete;
  ErrorLines& operator=(const ErrorLines&) = delete;
  [[nodiscard]] std::vector<std::string> lines() const {
    std::ifstream in(file_);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

 private:
  std::filesystem::path file_;
  HANDLE previous_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

std::map<std::string, std::string> header_lines(const std::string& block) {
  std::map<std::string, std::string> headers;
  std::size_t start = 0;
  while (start < block.size()) {
    std::size_t end = block.find("\r\n", start);
    if (end == std::string::npos) end = block.size();
    const std::string line = block.substr(start, end - start);
    const std::size_t colon = line.find(": ");
    if (colon != std::string::npos) headers[line.substr(0, colon)] = line.substr(colon + 2);
    start = end + 2;
  }
  return headers;
}

std::string frontend_file(std::string_view path) {
  for (const auto& file : definition::frontend_files()) {
    if (file.path == path) return std::string(file.content.begin(), file.content.end());
  }
  ADD_FAILURE() << "the front-end has no " << path;
  return {};
}

// ---- The windows the layer asks for its pages' new windows -------------------------------------------

// One window asked for, as a message-only window: the stand-in draws nothing, so no display is needed.
struct TestFrame {
  HWND hwnd = nullptr;  // null once destroyed
  std::optional<LogicalSize> asked;
  HWND opener = nullptr;  // whose monitor it opens on
  HWND owner = nullptr;   // which window keeps it in front of itself
  bool shown = false;
  std::unique_ptr<EmbeddedView> view;
  std::vector<bool> covering;  // what the window was asked, in order
};

LRESULT CALLBACK test_frame_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* frame = reinterpret_cast<TestFrame*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (frame != nullptr && message == WM_DESTROY) {
    frame->view.reset();  // as the program's own windows do: the view goes while its window exists
    frame->hwnd = nullptr;
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

class TestPopupFrame final : public PopupFrame {
 public:
  explicit TestPopupFrame(std::shared_ptr<TestFrame> frame) : frame_(std::move(frame)) {}
  [[nodiscard]] HWND hwnd() const override { return frame_->hwnd; }
  void hold(std::unique_ptr<EmbeddedView> view) override { frame_->view = std::move(view); }
  void show() override { frame_->shown = true; }
  void close() override {
    if (frame_->hwnd != nullptr) ::DestroyWindow(frame_->hwnd);
  }
  void cover_monitor(bool covering) override { frame_->covering.push_back(covering); }

 private:
  std::shared_ptr<TestFrame> frame_;
};

using TestFrames = std::vector<std::shared_ptr<TestFrame>>;

PopupFrames test_popup_frames(std::shared_ptr<TestFrames> made, std::shared_ptr<bool> refuse) {
  return [made, refuse](const PopupPlacement& placement) -> tl::expected<std::unique_ptr<PopupFrame>, std::string> {
    if (*refuse) return tl::unexpected(std::string("no window left to give"));
    static const bool registered = [] {
      WNDCLASSEXW window_class{};
      window_class.cbSize = sizeof window_class;
      window_class.lpfnWndProc = &test_frame_procedure;
      window_class.hInstance = ::GetModuleHandleW(nullptr);
      window_class.lpszClassName = L"QvWebViewTestPopup";
      return ::RegisterClassExW(&window_class) != 0;
    }();
    if (!registered) return tl::unexpected(std::string("the popup's class cannot be registered"));
    auto frame = std::make_shared<TestFrame>();
    frame->asked = placement.inner_size;
    frame->opener = placement.opener;
    frame->owner = placement.owner;
    frame->hwnd = ::CreateWindowExW(0, L"QvWebViewTestPopup", L"popup", 0, 0, 0, 400, 300, HWND_MESSAGE, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    if (frame->hwnd == nullptr) return tl::unexpected(std::string("no popup window"));
    ::SetWindowLongPtrW(frame->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame.get()));
    made->push_back(frame);
    return std::make_unique<TestPopupFrame>(std::move(frame));
  };
}

// ---- The stand-in runtime registered for the user, and the loop thread ready -----------------------

class WebViewLayer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool loop_ready = false;
    if (!loop_ready) {
      auto ready = backend::initialise("uz.qorvelan.desktop.web-view-test");
      ASSERT_TRUE(ready) << ready.error();
      loop_ready = true;
    }
    ::SetEnvironmentVariableW(L"QV_FAKE_RUNTIME_MODE", L"working");
    scratch_ = new ScratchFolder;
    local_app_data_ = new RegistryValueOverride(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
        L"Local AppData", scratch_->path().wstring(), REG_EXPAND_SZ);
    runtime_ = new RegistryValueOverride(
        HKEY_CURRENT_USER, webview::kRuntimeClientStateKey, webview::kRuntimeFolderValue,
        webview::install_runtime(scratch_->path() / L"runtime", L"137.0.3296.44", true).wstring());
  }
  static void TearDownTestSuite() {
    delete runtime_;
    delete local_app_data_;
    delete scratch_;  // the loaded runtime DLL stays behind until the process ends
  }

  void SetUp() override {
    testing::network_list() = {};
    testing::network_list().runtime_raising = [] {
      auto raising = fake_export<bool (*)()>("qv_fake_runtime_raising");
      return raising != nullptr && raising();
    };
    auto context = definition::make_application_context();
    ASSERT_TRUE(context) << context.error();
    context_ = std::make_shared<const definition::ApplicationContext>(std::move(*context));
    std::vector<url::Url> local_bases;
    for (const char* base : {"http://qorvelan.localhost/", "http://ipc.localhost/"}) {
      local_bases.push_back(url::parse(base).value());
    }
    auto log = log_;
    dispatcher_ = std::make_shared<const Dispatcher>(DispatcherSetup{
        .context = context_,
        .call_key = kKey,
        .local_bases = std::move(local_bases),
        // A plug-in command is answered from a command worker: the answer crosses threads.
        .plugins = {Plugin{.name = "window",
                           .page_scripts = {},
                           .commands = [log](const CommandRequest& request) -> std::optional<CallAnswer> {
                             ++log->plugin_runs;
                             // Answered once the test opens the gate: a call still being worked on.
                             if (request.name == "inner_size") {
                               log->gate.wait();
                               return CallAnswer::success(json{{"width", 1200}});
                             }
                             if (request.name != "title") return std::nullopt;
                             return CallAnswer::success("Fake title");
                           }}},
        // Own commands are answered on the loop thread, before the dispatch returns.
        .own_commands = [](const CommandRequest& request) -> std::optional<CallAnswer> {
          if (request.name != "echo") return std::nullopt;
          if (const auto* bytes = std::get_if<Bytes>(&request.payload)) return CallAnswer{true, *bytes};
          return CallAnswer::success(std::get<json>(request.payload));
        },
        .workers = 1,
        .report = [log](std::string_view line) {
          std::lock_guard lock(log->mutex);
          log->reports.emplace_back(line);
        }});
  }

  void TearDown() override {
    open_gate();  // no worker may wait for it once the test is over
    view_.reset();
    if (parent_ != nullptr) ::DestroyWindow(parent_);
    for (const auto& frame : *frames_) {
      if (frame->hwnd != nullptr) ::DestroyWindow(frame->hwnd);
    }
    // A popup's web view still on its way arrives now, not in the next test.
    pump_for(std::chrono::milliseconds(100));
  }

  // The web view of a hidden window opened on `address`.
  void open(const char* address) {
    auto view = try_open(address);
    ASSERT_TRUE(view) << view.error();
    view_ = std::move(*view);
  }

  tl::expected<std::unique_ptr<EmbeddedView>, std::string> try_open(const char* address) {
    static const bool registered = [] {
      WNDCLASSEXW window_class{};
      window_class.cbSize = sizeof window_class;
      window_class.lpfnWndProc = &::DefWindowProcW;
      window_class.hInstance = ::GetModuleHandleW(nullptr);
      window_class.lpszClassName = L"QvWebViewTestParent";
      return ::RegisterClassExW(&window_class) != 0;
    }();
    if (!registered) return tl::unexpected(std::string("the parent's class cannot be registered"));
    // A message-only parent: the stand-in draws nothing, so no display is needed.
    parent_ = ::CreateWindowExW(0, L"QvWebViewTestParent", L"parent", 0, 0, 0, 640, 480, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    if (parent_ == nullptr) return tl::unexpected(std::string("no parent window"));

    WindowOptions options;
    options.label = "main";
    options.address = url::parse(address).value();
    options.init_scripts = {{"window.__windowScript = 1;", true}};
    options.on_web_process_gone = on_web_process_gone_;
    options.on_load_failed = on_load_failed_;
    options.on_navigation = on_navigation_;
    options.on_new_window = on_new_window_;
    options.on_notification_permission = on_notification_permission_;
    options.environment.data_folder = base::utf16_to_utf8_lossy((scratch_->path() / L"profile").wstring());
    auto log = log_;
    auto dispatcher = dispatcher_;
    const backend::WindowServices services{
        .context = context_.get(),
        .page_call_sink =
            [log, dispatcher](PageCall call, Responder respond) {
              {
                std::lock_guard lock(log->mutex);
                log->calls.push_back({{"command", call.command},
                                      {"page", call.page_url},
                                      {"window", call.window_label},
                                      {"webview", call.webview_label}});
              }
              dispatcher->dispatch(std::move(call), std::move(respond));
            },
        .call_key = kKey,
        .content = desktop::builtin_content_handler(definition::frontend_files(), &served_scheme_origin),
        .clock = clock_,
    };
    auto host = host_;
    return create_embedded_view(parent_, options, services,
                                {.popup_frames = test_popup_frames(frames_, refuse_frames_),
                                 .cover_monitor = [host](bool on) { host->covering.push_back(on); },
                                 .ask_to_try_again =
                                     [host](const std::string& reason) {
                                       host->asked.push_back(reason);
                                       if (host->try_again.empty()) return false;
                                       const bool again = host->try_again.front();
                                       host->try_again.pop_front();
                                       return again;
                                     },
                                 .show_failure = [host](const std::string& reason) { host->shown.push_back(reason); }});
  }

  void close() {
    view_.reset();
    if (parent_ != nullptr) ::DestroyWindow(std::exchange(parent_, nullptr));
  }

  // The stand-in is loaded with the process's first window; a test that plans its creations needs it
  // loaded before.
  void load_stand_in() {
    if (!fake_creations().is_null()) return;
    open(kServiceAddress);
    close();
  }

  json calls() const {
    std::lock_guard lock(log_->mutex);
    return log_->calls;
  }

  void open_gate() {
    if (!log_->gate_open.exchange(true)) log_->opener.set_value();
  }

  struct Log {
    std::mutex mutex;
    json calls = json::array();
    std::vector<std::string> reports;
    std::atomic<int> plugin_runs{0};
    std::promise<void> opener;
    std::shared_future<void> gate = opener.get_future().share();
    std::atomic<bool> gate_open{false};
  };

  static inline ScratchFolder* scratch_ = nullptr;
  static inline RegistryValueOverride* local_app_data_ = nullptr;
  static inline RegistryValueOverride* runtime_ = nullptr;
  std::shared_ptr<const definition::ApplicationContext> context_;
  std::shared_ptr<Log> log_ = std::make_shared<Log>();
  std::shared_ptr<const Dispatcher> dispatcher_;
  HWND parent_ = nullptr;
  std::unique_ptr<EmbeddedView> view_;
  WebProcessGoneHook on_web_process_gone_;  // set before open()
  LoadFailedHook on_load_failed_;           // likewise
  NavigationHook on_navigation_;            // likewise
  NewWindowHook on_new_window_;             // likewise
  NotificationHook on_notification_permission_;  // likewise
  std::function<std::chrono::steady_clock::time_point()> clock_;  // likewise; empty: the steady clock
  std::shared_ptr<TestFrames> frames_ = std::make_shared<TestFrames>();  // every popup window asked for
  std::shared_ptr<bool> refuse_frames_ = std::make_shared<bool>(false);  // no popup window can be made
  // What the layer asked of the window hosting it, and the user's answers to come.
  struct Host {
    std::vector<bool> covering;           // cover_monitor, in order
    std::vector<std::string> asked;       // ask_to_try_again's reasons
    std::deque<bool> try_again;           // the answers, first first; none left: no
    std::vector<std::string> shown;       // show_failure's reasons ("" clears)
  };
  std::shared_ptr<Host> host_ = std::make_shared<Host>();
};

// Each call with callback identifiers of its own, as the bridge gives them.
json bridge_post(std::string command_path, std::optional<std::string> key, std::string body = "{}",
                 std::string content_type = "application/json") {
  static unsigned last_callback = 10;
  last_callback += 2;
  json headers = {{"Content-Type", content_type},
                  {"Origin", "http://qorvelan.localhost"},
                  {"Qorvelan-Callback", std::to_string(last_callback - 1)},
                  {"Qorvelan-Error", std::to_string(last_callback)}};
  if (key) headers["Qorvelan-Key"] = *key;
  return {{"uri", "http://ipc.localhost/" + command_path}, {"method", "POST"}, {"headers", headers}, {"body", body}};
}

// ---- What the layer registers --------------------------------------------------------------------

TEST_F(WebViewLayer, RoutesBothHostsAndInjectsTheBridgeBeforeTheWindowsScriptsAndTheFirstNavigation) {
  open(kServiceAddress);
  const json state = fake_state();
  // The requests for the program's two hosts alone, of any kind and from any source.
  EXPECT_EQ(state["filters"], own_host_filters());
  EXPECT_EQ(state["events"].value("WebResourceRequested", 0), 1);
  EXPECT_EQ(state["events"].value("WebMessageReceived", 0), 1);

  const json& scripts = state["scripts"];
  ASSERT_EQ(scripts.size(), 2u) << scripts.dump(1);
  const std::string bridge = scripts[0], own = scripts[1];
  EXPECT_NE(bridge.find(std::string("\"key\":\"") + kKey + "\""), std::string::npos) << "the run's key is in the bridge";
  EXPECT_NE(bridge.find("\"ipcBase\":\"http://ipc.localhost/\""), std::string::npos);
  EXPECT_NE(bridge.find("\"messageHandler\":\"qorvelanIpc\""), std::string::npos);
  // The bridge posts through this engine's own channel, and imitates no other engine's namespace.
  EXPECT_NE(bridge.find("window.chrome.webview"), std::string::npos);
  EXPECT_EQ(bridge.find("__QORVELAN_MESSAGE_POSTER__"), std::string::npos);
  EXPECT_EQ(bridge.find("webkit"), std::string::npos);
  EXPECT_NE(own.find("window.__windowScript = 1;"), std::string::npos);
  for (const std::string script : scripts) EXPECT_EQ(script.rfind("if (window.top === window) {", 0), 0u) << script;

  EXPECT_EQ(state["navigations"], json::array({kServiceAddress}));
  EXPECT_EQ(state["scripts_when_navigated"], 2) << "every script is in before the first document loads";
  // Loads are followed for their failures, certificate errors for refusal.
  EXPECT_EQ(state["events"].value("NavigationCompleted", 0), 1);
  EXPECT_EQ(state["events"].value("ServerCertificateErrorDetected", 0), 1);
  // Every setting the program makes, the numbered interfaces' ones included (no error page of the
  // runtime's own flashes before the program's offline page); the rest keep their defaults.
  EXPECT_EQ(state["settings"], json::parse(R"({"IsScriptEnabled": true, "IsStatusBarEnabled": false,
      "AreDefaultContextMenusEnabled": true, "AreDevToolsEnabled": false, "IsZoomControlEnabled": false,
      "IsBuiltInErrorPageEnabled": false, "IsPinchZoomEnabled": false, "IsSwipeNavigationEnabled": false,
      "IsNonClientRegionSupportEnabled": true})"));
}

TEST_F(WebViewLayer, ARuntimeWithoutTheLaterSettingsInterfacesGetsTheOnesItHas) {
  struct Case {
    const wchar_t* without;
    json settings;
  } const cases[] = {
      // Only the first settings interface: the later ones are skipped, the rest applied.
      {L"ICoreWebView2Settings2", json::parse(R"({"IsScriptEnabled": true, "IsStatusBarEnabled": false,
          "AreDefaultContextMenusEnabled": true, "AreDevToolsEnabled": false, "IsZoomControlEnabled": false,
          "IsBuiltInErrorPageEnabled": false})")},
      {L"ICoreWebView2Settings6", json::parse(R"({"IsScriptEnabled": true, "IsStatusBarEnabled": false,
          "AreDefaultContextMenusEnabled": true, "AreDevToolsEnabled": false, "IsZoomControlEnabled": false,
          "IsBuiltInErrorPageEnabled": false, "IsPinchZoomEnabled": false})")},
      {L"ICoreWebView2Settings9", json::parse(R"({"IsScriptEnabled": true, "IsStatusBarEnabled": false,
          "AreDefaultContextMenusEnabled": true, "AreDevToolsEnabled": false, "IsZoomControlEnabled": false,
          "IsBuiltInErrorPageEnabled": false, "IsPinchZoomEnabled": false, "IsSwipeNavigationEnabled": false})")},
  };
  for (const Case& c : cases) {
    const WithoutInterfaces older(c.without);
    open(kServiceAddress);
    EXPECT_EQ(fake_state()["settings"], c.settings) << base::utf16_to_utf8_lossy(c.without);
    view_.reset();
    ::DestroyWindow(std::exchange(parent_, nullptr));
  }
}

TEST_F(WebViewLayer, TheWindowTakesFileDropsWhileTheViewLives) {
  open(kServiceAddress);
  EXPECT_EQ(fake_state()["allow_external_drop"], true) << "the service's page takes dropped files itself";
  // OLE refuses a second target for a window that has one.
  struct NoTarget final : IDropTarget {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
      if (IsEqualGUID(iid, IID_IDropTarget) || IsEqualGUID(iid, IID_IUnknown)) {
        *object = static_cast<IDropTarget*>(this);
        return S_OK;
      }
      *object = nullptr;
      return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
  } other;
  EXPECT_EQ(::RegisterDragDrop(parent_, &other), DRAGDROP_E_ALREADYREGISTERED);
  view_.reset();
  EXPECT_TRUE(fake_state()["closed"].get<bool>());
  EXPECT_EQ(::RegisterDragDrop(parent_, &other), S_OK) << "the view's target went with the view";
  ::RevokeDragDrop(parent_);
}

// ---- The content host ----------------------------------------------------------------------------

TEST_F(WebViewLayer, TheContentHostServesTheBuiltInFrontEndReadableByTheWindowsOrigin) {
  open(kServiceAddress);
  struct Case {
    const char* uri;
    const char* file;
    const char* type;
  } const cases[] = {
      {"http://qorvelan.localhost/", "/index.html", "text/html"},
      {"http://qorvelan.localhost", "/index.html", "text/html"},
      {"http://qorvelan.localhost/no/such/page?x=1", "/index.html", "text/html"},
  };
  for (const Case& c : cases) {
    const int id = fake_request({{"uri", c.uri}, {"method", "GET"}, {"headers", json::object()}});
    ASSERT_GT(id, 0);
    const json exchange = fake_exchange(id);
    ASSERT_TRUE(exchange["completed"].get<bool>()) << c.uri;
    EXPECT_EQ(exchange["deferrals"], 0) << "answered at once";
    const json& response = exchange["response"];
    ASSERT_TRUE(response.is_object()) << c.uri;
    EXPECT_EQ(response["status"], 200);
    EXPECT_EQ(response["reason"], "OK");
    const auto headers = header_lines(response["headers"]);
    EXPECT_EQ(headers.at("Content-Type"), c.type) << c.uri;
    EXPECT_EQ(headers.at("Access-Control-Allow-Origin"), "https://qorvelan.uz") << c.uri;
    EXPECT_EQ(response["body"].get<std::string>(), frontend_file(c.file)) << c.uri;
  }
  EXPECT_TRUE(calls().empty());
}

TEST_F(WebViewLayer, RequestsOfOtherHostsNeverReachTheProgramAndAForeignOneThatDoesIsLeftAlone) {
  open(kServiceAddress);
  // The service's requests go on without waiting for the program's thread, from every source.
  for (const char* uri : {"https://qorvelan.uz/app.js", "https://qorvelan.uz/", "http://x.ipc.localhost/greet",
                          "http://qorvelan.localhost.evil/", "http://localhost/", "http://127.0.0.1:81/"}) {
    for (const char* source : {"document", "cross_origin_frame", "service_worker"}) {
      EXPECT_EQ(fake_request({{"uri", uri}, {"method", "POST"}, {"headers", json::object()}, {"source", source}}), 0)
          << uri << " from " << source << " was handed to the program";
    }
  }
  // An address that merely carries a form of an own host is raised; nothing but its address is read,
  // and it goes on untouched, a body the program could not read included.
  for (const char* part : {"", "content", "body"}) {
    json request = {{"uri", "https://qorvelan.uz/kirish?qaytish=http://qorvelan.localhost/"},
                    {"method", "POST"},
                    {"headers", json::object()},
                    {"body", "x"}};
    if (*part != '\0') request["unreadable"] = part;
    const int id = fake_request(request);
    ASSERT_GT(id, 0) << part;
    const json exchange = fake_exchange(id);
    EXPECT_TRUE(exchange["completed"].get<bool>()) << part;
    EXPECT_TRUE(exchange["response"].is_null()) << part;
  }
  EXPECT_TRUE(calls().empty());
}

TEST_F(WebViewLayer, TheProgramsHostsAreAnsweredForEverySourceTheRuntimeCanName) {
  struct Case {
    const wchar_t* without;  // nullptr: a runtime with filters that name request sources
    bool every_source;
  } const cases[] = {{nullptr, true}, {L"ICoreWebView2_22", false}};
  for (const Case& c : cases) {
    const WithoutInterfaces older(c.without != nullptr ? c.without : L"");
    open(kServiceAddress);
    EXPECT_EQ(fake_state()["filters"], own_host_filters(c.every_source));
    for (const char* source : {"document", "cross_origin_frame", "shared_worker", "service_worker"}) {
      const bool raised = c.every_source || std::string_view(source) == "document";
      const int id = fake_request({{"uri", "http://qorvelan.localhost/index.html"},
                                   {"method", "GET"},
                                   {"headers", json::object()},
                                   {"source", source}});
      EXPECT_EQ(id > 0, raised) << source;
      if (id > 0) {
        EXPECT_EQ(fake_exchange(id)["response"]["status"], 200) << source;
      }
    }
    view_.reset();
    ::DestroyWindow(std::exchange(parent_, nullptr));
  }
}

TEST_F(WebViewLayer, RequestsOnTheProgramsHostsThatCannotBeServedAreAnsweredAllTheSame) {
  open(kServiceAddress);
  const auto request = [](const char* uri, const char* unreadable = "") {
    json made = bridge_post("greet", kKey, R"({"name":"a"})");
    made["uri"] = uri;
    if (*unreadable != '\0') made["unreadable"] = unreadable;
    return made;
  };
  struct Case {
    json request;
    int status;
    const char* body;
  } const cases[] = {
      // Other forms of the two hosts: served nowhere, so never sent on to whatever listens there.
      {request("http://ipc.localhost:81/greet"), 404, "Not Found"},
      {request("http://qorvelan.localhost:8080/"), 404, "Not Found"},
      {request("http://u@qorvelan.localhost/"), 404, "Not Found"},
      {request("http://u:p@ipc.localhost/greet"), 404, "Not Found"},
      {request("https://qorvelan.localhost/"), 404, "Not Found"},
      {request("https://ipc.localhost:443/greet"), 404, "Not Found"},
      {request("http://qorvelan.localhost./"), 404, "Not Found"},
      {request("http://ipc.localhost.:8080/greet"), 404, "Not Found"},
      {request("foo://qorvelan.localhost"), 404, "Not Found"},
      {request("foo://ipc.localhost?greet"), 404, "Not Found"},
      // A request that cannot be read cannot be told apart from one of ours.
      {request("http://ipc.localhost/greet", "request"), 500, "the web view gave no request"},
      {request("http://ipc.localhost/greet", "uri"), 500, "the request's address cannot be read"},
      {request("http://ipc.localhost:99999/greet"), 500, "the request's address cannot be read"},
      // nullptr: the body's read failure, with the system's text.
      {request("http://ipc.localhost/greet", "content"), 500, nullptr},
      {request("http://ipc.localhost/greet", "body"), 500, nullptr},
      {request("http://qorvelan.localhost/", "body"), 500, nullptr},
  };
  for (const Case& c : cases) {
    const std::string uri = c.request["uri"];
    const json exchange = fake_exchange(fake_request(c.request));
    ASSERT_TRUE(exchange["completed"].get<bool>()) << uri;
    const json& response = exchange["response"];
    ASSERT_TRUE(response.is_object()) << uri << " went on to the network";
    EXPECT_EQ(response["status"], c.status) << uri;
    EXPECT_EQ(header_lines(response["headers"]).at("Content-Type"), "text/plain; charset=utf-8") << uri;
    if (c.body != nullptr) {
      EXPECT_EQ(response["body"], c.body) << uri;
    } else {
      EXPECT_EQ(response["body"].get<std::string>().rfind("the request body could not be read: ", 0), 0u) << uri;
    }
  }
  EXPECT_TRUE(calls().empty()) << "nothing that could not be read ran";
}

TEST_F(WebViewLayer, AnAnswerThatCannotBeMadeGivesWayToAFailureAnswer) {
  open(kServiceAddress);
  const auto fail_responses = fake_export<void (*)(int)>("qv_fake_runtime_fail_responses");
  ASSERT_NE(fail_responses, nullptr);
  struct Case {
    int failing;  // how many responses the runtime cannot make
    json request;
    const char* body;
  } const cases[] = {
      {1, {{"uri", "http://qorvelan.localhost/"}, {"method", "GET"}, {"headers", json::object()}},
       "the answer could not be built"},
      {1, bridge_post("greet", kKey, "{not json"), "the answer could not be built"},
      {1, {{"uri", "http://qorvelan.localhost:81/"}, {"method", "GET"}, {"headers", json::object()}},
       "the answer could not be built"},
      // Not even the failure answer can be made: the one made in advance stands in.
      {2, {{"uri", "http://qorvelan.localhost/"}, {"method", "GET"}, {"headers", json::object()}}, ""},
      {2, bridge_post("echo", kKey), ""},
  };
  for (const Case& c : cases) {
    const std::string uri = c.request["uri"];
    fail_responses(c.failing);
    const json exchange = fake_exchange(fake_request(c.request));
    fail_responses(0);
    ASSERT_TRUE(exchange["completed"].get<bool>()) << uri;
    const json& response = exchange["response"];
    ASSERT_TRUE(response.is_object()) << uri << " went on to the network";
    EXPECT_EQ(response["status"], 500) << uri;
    EXPECT_EQ(response["body"], c.body) << uri;
  }
}

// ---- The bridge host -----------------------------------------------------------------------------

TEST_F(WebViewLayer, ABridgeCallWithTheRunsKeyIsAnsweredWhenItsAnswerArrives) {
  open(kLocalAddress);
  // Answered on a command worker: the request waits on its deferral until the loop delivers it.
  const int id = fake_request(bridge_post("plugin%3Awindow%7Ctitle", kKey));
  json exchange = fake_exchange(id);
  EXPECT_EQ(exchange["deferrals"], 1);
  EXPECT_FALSE(exchange["completed"].get<bool>()) << "not before the loop has run";
  ASSERT_TRUE(pump_until([&] { return fake_exchange(id)["completed"].get<bool>(); }));
  exchange = fake_exchange(id);
  EXPECT_EQ(exchange["completions"], 1);
  const json& response = exchange["response"];
  ASSERT_TRUE(response.is_object());
  EXPECT_EQ(response["status"], 200);
  EXPECT_EQ(response["body"], "\"Fake title\"");
  const auto headers = header_lines(response["headers"]);
  EXPECT_EQ(headers.at("Qorvelan-Result"), "ok");
  EXPECT_EQ(headers.at("Content-Type"), "application/json");
  EXPECT_EQ(headers.at("Access-Control-Allow-Origin"), "http://qorvelan.localhost");
  EXPECT_EQ(headers.at("Access-Control-Expose-Headers"), "Qorvelan-Result");
  EXPECT_EQ(log_->plugin_runs.load(), 1);
  EXPECT_EQ(calls(), json::array({{{"command", "plugin:window|title"},
                                   {"page", kLocalAddress},
                                   {"window", "main"},
                                   {"webview", "main"}}}));

  // Answered on the loop thread while the handler runs: complete before the handler returns.
  const int echo = fake_request(bridge_post("echo", kKey, R"({"name":"Ünal","n":[1,2]})"));
  exchange = fake_exchange(echo);
  EXPECT_TRUE(exchange["completed"].get<bool>());
  EXPECT_EQ(json::parse(exchange["response"]["body"].get<std::string>()), json::parse(R"({"name":"Ünal","n":[1,2]})"));

  // A refusal of the permission table travels the same way, as an error.
  const int refused = fake_request(bridge_post("plugin%3Ashell%7Copen", kKey));
  ASSERT_TRUE(pump_until([&] { return fake_exchange(refused)["completed"].get<bool>(); }));
  const json refusal = fake_exchange(refused)["response"];
  EXPECT_EQ(header_lines(refusal["headers"]).at("Qorvelan-Result"), "error");
  EXPECT_EQ(refusal["body"], "Command plugin:shell|open not allowed by ACL");
}

TEST_F(WebViewLayer, ABridgeCallWithAWrongOrNoKeyIsNeverAnswered) {
  open(kLocalAddress);
  const std::vector<int> ids = {fake_request(bridge_post("plugin%3Awindow%7Ctitle", "Qv7#key-0123456789aB")),
                                fake_request(bridge_post("plugin%3Awindow%7Ctitle", std::nullopt)),
                                fake_request(bridge_post("echo", ""))};
  pump_for(500ms);
  for (const int id : ids) {
    const json exchange = fake_exchange(id);
    EXPECT_FALSE(exchange["completed"].get<bool>()) << exchange.dump();
    EXPECT_TRUE(exchange["response"].is_null()) << exchange.dump();
  }
  EXPECT_EQ(log_->plugin_runs.load(), 0);
  std::lock_guard lock(log_->mutex);
  EXPECT_EQ(log_->reports.size(), ids.size()) << "one diagnostic line per dropped call";
  for (const auto& line : log_->reports) {
    EXPECT_EQ(line, "Page call dropped: the call key is missing or wrong");
  }
}

TEST_F(WebViewLayer, ThePreflightOfACrossOriginCallAllowsThePost) {
  open(kServiceAddress);
  const json exchange = fake_exchange(fake_request(
      {{"uri", "http://ipc.localhost/greet"},
       {"method", "OPTIONS"},
       {"headers",
        {{"Origin", "https://qorvelan.uz"},
         {"Access-Control-Request-Method", "POST"},
         {"Access-Control-Request-Headers", "content-type,qorvelan-callback,qorvelan-error,qorvelan-key"}}}}));
  ASSERT_TRUE(exchange["completed"].get<bool>());
  const json& response = exchange["response"];
  EXPECT_EQ(response["status"], 204);
  EXPECT_EQ(response["reason"], "No Content");
  EXPECT_EQ(response["body"], "");
  const auto headers = header_lines(response["headers"]);
  EXPECT_EQ(headers.at("Access-Control-Allow-Origin"), "https://qorvelan.uz");
  EXPECT_EQ(headers.at("Access-Control-Allow-Methods"), "POST");
  EXPECT_EQ(headers.at("Access-Control-Allow-Headers"), "content-type,qorvelan-callback,qorvelan-error,qorvelan-key");
  EXPECT_TRUE(calls().empty()) << "a preflight is no call";
}

TEST_F(WebViewLayer, MalformedBridgeRequestsAreAnsweredWithTheirErrorOnlyWithTheKey) {
  open(kLocalAddress);
  json get = bridge_post("echo", kKey);
  get["method"] = "GET";
  struct Case {
    json request;
    const char* error;
  } const cases[] = {
      {get, "the bridge accepts only POST, not GET"},
      {bridge_post("echo", kKey, "{not json"), "the call's arguments are not valid JSON"},
      {bridge_post("", kKey), "the call names no command"},
      {bridge_post("echo", kKey, std::string(kMaxBridgeBody + 1, ' ')), "the call's arguments exceed 1048576 bytes"},
  };
  for (const Case& c : cases) {
    const int id = fake_request(c.request);
    ASSERT_TRUE(pump_until([&] { return fake_exchange(id)["completed"].get<bool>(); })) << c.error;
    const json exchange = fake_exchange(id);
    const json& response = exchange["response"];
    EXPECT_EQ(response["status"], 200);
    EXPECT_EQ(response["body"], c.error);
    const auto headers = header_lines(response["headers"]);
    EXPECT_EQ(headers.at("Qorvelan-Result"), "error");
    EXPECT_EQ(headers.at("Content-Type"), "text/plain; charset=utf-8");
  }
  // Without the key a malformed request is dropped like any other: the caller learns nothing.
  const int forged = fake_request(bridge_post("", "not-the-key", "{not json"));
  pump_for(300ms);
  EXPECT_FALSE(fake_exchange(forged)["completed"].get<bool>());
  for (const json& call : calls()) EXPECT_EQ(call["command"], "") << "no command ran";
}

// ---- The message transport -----------------------------------------------------------------------

json message_call(std::string command, json payload, std::string key, std::uint32_t callback = 4242) {
  return {{"cmd", std::move(command)}, {"callback", callback}, {"error", callback + 1},
          {"payload", std::move(payload)}, {"payloadKind", "json"}, {"options", json::object()},
          {"key", std::move(key)}, {"primaryBlocked", true}};
}

std::vector<std::string> posted() { return fake_state()["posted_json"].get<std::vector<std::string>>(); }

TEST_F(WebViewLayer, AMessageCallWithTheRunsKeyIsRepliedAsDataToItsCallback) {
  open(kLocalAddress);
  ASSERT_TRUE(fake_message(message_call("plugin:window|title", json::object(), kKey), kLocalAddress));
  ASSERT_TRUE(pump_until([] { return posted().size() == 1; }));
  EXPECT_EQ(json::parse(posted()[0]), json::parse(R"({"kind": "reply", "callback": 4242, "ok": true, "body": "Fake title"})"));
  EXPECT_EQ(calls()[0]["page"], kLocalAddress);

  // A reply that would be code if it were spliced into a script stays data: ASCII-only JSON.
  const json hostile = {{"text", "</script><script>alert(1)</script>\xE2\x80\xA8'\"); x() //"}};
  ASSERT_TRUE(fake_message(message_call("echo", hostile, kKey, 7), kLocalAddress));
  ASSERT_EQ(posted().size(), 2u) << "own commands answer at once";
  const std::string text = posted()[1];
  for (const char c : text) EXPECT_LT(static_cast<unsigned char>(c), 0x80u) << text;
  EXPECT_EQ(json::parse(text), json({{"kind", "reply"}, {"callback", 7}, {"ok", true}, {"body", hostile}}));

  json bytes = message_call("echo", json::array({0, 255, 7}), kKey, 8);
  bytes["payloadKind"] = "bytes";
  ASSERT_TRUE(fake_message(bytes, kLocalAddress));
  ASSERT_EQ(posted().size(), 3u);
  EXPECT_EQ(json::parse(posted()[2]), json::parse(R"({"kind": "reply", "callback": 8, "ok": true, "body": [0, 255, 7], "bytes": true})"));
}

TEST_F(WebViewLayer, MessagesThatAreNoCallOrCarryAWrongKeyGetNoReply) {
  open(kLocalAddress);
  ASSERT_TRUE(fake_message(message_call("plugin:window|title", json::object(), "wrong"), kLocalAddress));
  ASSERT_TRUE(fake_message(message_call("echo", json::object(), ""), kLocalAddress));
  ASSERT_TRUE(fake_message("a page's own message", kLocalAddress));
  ASSERT_TRUE(fake_message({{"cmd", "echo"}, {"key", kKey}}, kLocalAddress));  // no callback to answer
  pump_for(500ms);
  EXPECT_TRUE(posted().empty()) << fake_state()["posted_json"].dump();
  EXPECT_EQ(log_->plugin_runs.load(), 0);
}

TEST_F(WebViewLayer, AMalformedMessageCallIsRejectedThroughItsCallback) {
  open(kLocalAddress);
  json no_command = message_call("", json::object(), kKey, 99);
  ASSERT_TRUE(fake_message(no_command, kLocalAddress));
  json bad_bytes = message_call("echo", json::array({1, 256}), kKey, 100);
  bad_bytes["payloadKind"] = "bytes";
  ASSERT_TRUE(fake_message(bad_bytes, kLocalAddress));
  ASSERT_TRUE(fake_message(message_call("echo", json::array({1, 2}), kKey, 101), kLocalAddress));
  ASSERT_TRUE(fake_message(message_call(std::string(kMaxCommandName + 1, 'g'), json::object(), kKey, 102), kLocalAddress));
  ASSERT_EQ(posted().size(), 4u);
  EXPECT_EQ(json::parse(posted()[0]),
            json::parse(R"({"kind": "reply", "callback": 99, "ok": false, "body": "the call names no command"})"));
  EXPECT_EQ(json::parse(posted()[1]),
            json::parse(R"({"kind": "reply", "callback": 100, "ok": false, "body": "the call's byte payload is malformed"})"));
  EXPECT_EQ(json::parse(posted()[2])["body"], "the call's arguments must be a JSON object, not an array");
  EXPECT_EQ(json::parse(posted()[3])["body"], "the command name is longer than 256 bytes");
  ASSERT_TRUE(fake_message(message_call("", json::object(), "not-the-key", 103), kLocalAddress));
  pump_for(300ms);
  EXPECT_EQ(posted().size(), 4u) << "a malformed call without the key gets no reply";
  for (const json& call : calls()) EXPECT_EQ(call["command"], "") << "no command ran";
}

// ---- Window events -------------------------------------------------------------------------------

// The target OLE keeps for a window: both Windows and Wine hold it in this window property.
IDropTarget* registered_drop_target(HWND window) {
  return static_cast<IDropTarget*>(::GetPropW(window, L"OleDropTargetInterface"));
}

TEST_F(WebViewLayer, DroppedFilePathsReachOnlyLocalContentAndEveryOtherPageTakesItsDropsItself) {
  open(kServiceAddress);
  IDropTarget* target = registered_drop_target(parent_);
  ASSERT_NE(target, nullptr);
  const auto drag_and_drop = [target] {
    DraggedData files({L"C:\\Users\\Test\\maxfiy.pdf"});
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(&files, MK_LBUTTON, POINTL{5, 6}, &effect);
    target->DragOver(MK_LBUTTON, POINTL{7, 8}, &effect);
    target->Drop(&files, MK_LBUTTON, POINTL{9, 9}, &effect);
  };
  struct Case {
    const char* shown;
    bool hears;
  } const cases[] = {
      {kServiceAddress, false},
      {"https://qorvelan.uz/imtihon?bilet=3", false},
      {"http://qorvelan.localhost.evil/", false},
      {"http://evil.qorvelan.localhost/", false},
      {"http://qorvelan.localhost:8080/", false},
      {"https://qorvelan.localhost/", false},
      {"qorvelan://localhost/", false},
      {"about:blank", false},
      {"", false},
      {kLocalAddress, true},
      {"http://QORVELAN.localhost/assets/x.html?y#z", true},
      {"http://ipc.localhost/", true},
  };
  for (const Case& c : cases) {
    fake_set_source(c.shown);
    // Who takes dropped files follows each new document: the page itself, unless it is local content.
    ASSERT_TRUE(fake_content_loading(7));
    EXPECT_EQ(fake_state()["allow_external_drop"], !c.hears) << c.shown;
    const std::size_t before = posted().size();
    drag_and_drop();
    const std::vector<std::string> now = posted();
    if (!c.hears) {
      EXPECT_EQ(now.size(), before) << c.shown << " was told of the drop: " << now.back();
      continue;
    }
    ASSERT_EQ(now.size(), before + 3) << c.shown;
    EXPECT_EQ(json::parse(now[before])["event"], "qorvelan://drag-enter") << c.shown;
    EXPECT_EQ(json::parse(now[before + 1])["event"], "qorvelan://drag-over") << c.shown;
    const json dropped = json::parse(now[before + 2]);
    EXPECT_EQ(dropped["event"], "qorvelan://drag-drop") << c.shown;
    EXPECT_EQ(dropped["payload"]["paths"], json::array({"C:\\Users\\Test\\maxfiy.pdf"})) << c.shown;
  }
}

// ---- The hooks that keep outside pages out --------------------------------------------------------

// The hooks' effects, recorded: no address reaches the system from these tests.
class RecordingLinkEnv final : public shell::LinkEnv {
 public:
  void info(std::string_view line) override { lines.push_back("out: " + std::string(line)); }
  void failure(std::string_view line) override { lines.push_back("err: " + std::string(line)); }
  void hand_off(std::string_view address, std::string_view) override { handed_off.emplace_back(address); }
  // The runtime does not number the learner's inputs, so the hooks tell the learner's actions apart by
  // time: every reading comes `step` after the last, so that each request the runtime calls the learner's
  // is an action of its own, unless a test moves the clock itself (step 0). One clock for every env of
  // the run: it never goes back.
  shell::PacingClock::time_point now() override { return clock() += step; }
  static shell::PacingClock::time_point& clock() {
    static shell::PacingClock::time_point time = shell::PacingClock::time_point{} + 24h;
    return time;
  }
  std::vector<std::string> lines;
  std::vector<std::string> handed_off;
  shell::PacingClock::duration step = shell::kLearnersActionSpan + 1s;
};

json fake_hook_event(const char* event, const std::string& uri) {
  auto raise = fake_export<const char* (*)(const char*)>(event);
  return raise != nullptr ? json::parse(raise(uri.c_str())) : json();
}

constexpr std::string_view kServiceDomain = "qorvelan.uz";

// What the program's hooks keep for one window.
std::shared_ptr<shell::LinkPolicy> service_links() {
  return std::make_shared<shell::LinkPolicy>(shell::LinkPolicy{.service_domain = std::string(kServiceDomain)});
}

json fake_new_window_outcome(int request) {
  auto read = fake_export<const char* (*)(int)>("qv_fake_runtime_new_window_outcome");
  return read != nullptr ? json::parse(read(request)) : json();
}

int fake_views() {
  auto count = fake_export<int (*)()>("qv_fake_runtime_views");
  return count != nullptr ? count() : 0;
}

// The test drives the web view made `made`-th (counting from 0, over the whole run).
void drive_view(int made) {
  auto select = fake_export<bool (*)(int)>("qv_fake_runtime_select_view");
  ASSERT_NE(select, nullptr);
  ASSERT_TRUE(select(fake_views() - 1 - made)) << "no web view number " << made;
}

TEST_F(WebViewLayer, NavigationsAndNewWindowsAreCarriedOutAsTheLinkPolicyDecides) {
  auto env = std::make_shared<RecordingLinkEnv>();
  auto links = service_links();
  on_navigation_ = [env, links](const PageRequest& request) { return shell::decide_navigation(request, *links, *env); };
  on_new_window_ = [env, links](const PageRequest& request) {
    return shell::decide_new_window(request, *links, *env);
  };
  open(kServiceAddress);
  const int window_view = fake_views() - 1;
  using Addresses = std::vector<std::string>;
  struct Case {
    std::string reported;  // as the engine reports it
    bool navigation_cancelled;
    Addresses navigation_handed_off;
    bool new_window_hosted;  // shown in a window of the program's; otherwise refused (handled, nothing opens)
    Addresses new_window_handed_off;
    std::string window_judged_as = {};  // what the new-window hook is asked about, when not the address
  } const cases[] = {
      {"https://qorvelan.uz/testlar?b=1#s", false, {}, true, {}},
      {"https://m.qorvelan.uz:444/x", false, {}, true, {}},
      {"https://example.com/a?q=1#f", true, {"https://example.com/a?q=1#f"}, false, {"https://example.com/a?q=1#f"}},
      {"https://qorvelan.uz.example.com/", true, {"https://qorvelan.uz.example.com/"}, false,
       {"https://qorvelan.uz.example.com/"}},
      {"mailto:info@qorvelan.uz", true, {"mailto:info@qorvelan.uz"}, false, {"mailto:info@qorvelan.uz"}},
      {"http://qorvelan.localhost/index.html", true, {"http://qorvelan.localhost/index.html"}, false,
       {"http://qorvelan.localhost/index.html"}},
      // The external-link prefix as the engine serialises it: unwrapped for navigations only.
      {"qorvelan-external://https//127.0.0.1:8080/a?q=1#f", true, {"https://127.0.0.1:8080/a?q=1#f"}, false, {}},
      {"qorvelan-external://https//qorvelan.uz/", true, {"https://qorvelan.uz/"}, false, {}},
      {"qorvelan-external://file///C:/Windows/System32/calc.exe", true, {}, false, {}},
      // Refused schemes go nowhere, neither into the window nor to the system.
      {"file:///C:/x", true, {}, false, {}},
      {"javascript:alert(1)", true, {}, false, {}},
      // An empty window the service page opens to fill or send on: judged by the page's own origin, and
      // hosted (its first load is the page's own; where it goes next is judged, in a test of its own).
      {"about:blank", true, {}, true, {}, "https://qorvelan.uz/"},
      // Addresses the program cannot read never reach the hooks, and never pass unjudged either.
      {"http://[::1", true, {}, false, {}},
      {"not an address", true, {}, false, {}},
  };
  for (const Case& c : cases) {
    // What the policy itself writes for the address, so the hooks are seen to get it as parsed.
    const auto parsed = url::parse(c.reported);
    RecordingLinkEnv policy_navigation;
    RecordingLinkEnv policy_new_window;
    if (parsed) {
      auto policy = service_links();
      (void)shell::decide_navigation({.address = *parsed, .user_initiated = true}, *policy, policy_navigation);
      const url::Url judged = c.window_judged_as.empty() ? *parsed : url::parse(c.window_judged_as).value();
      (void)shell::decide_new_window({.address = judged, .user_initiated = true}, *policy, policy_new_window);
    }

    *env = RecordingLinkEnv{};
    const ErrorLines errors(scratch_->path() / L"stderr-hooks.txt");
    const json navigation = fake_hook_event("qv_fake_runtime_navigation_starting", c.reported);
    ASSERT_TRUE(navigation.is_object()) << "no NavigationStarting handler";
    EXPECT_EQ(navigation["cancel"], c.navigation_cancelled) << c.reported;
    EXPECT_EQ(env->handed_off, c.navigation_handed_off) << c.reported;
    EXPECT_EQ(env->lines, policy_navigation.lines) << c.reported;

    *env = RecordingLinkEnv{};
    const json new_window = fake_hook_event("qv_fake_runtime_new_window_requested", c.reported);
    ASSERT_TRUE(new_window.is_object()) << "no NewWindowRequested handler";
    EXPECT_EQ(new_window["handled"], !c.new_window_hosted) << c.reported;
    EXPECT_EQ(env->handed_off, c.new_window_handed_off) << c.reported;
    EXPECT_EQ(env->lines, policy_new_window.lines) << c.reported;
    ASSERT_TRUE(pump_until([&] { return fake_new_window_outcome(new_window["request"])["settled"] == true; }))
        << c.reported;
    const json outcome = fake_new_window_outcome(new_window["request"]);
    EXPECT_EQ(outcome["new_window"].is_number(), c.new_window_hosted) << c.reported;
    EXPECT_EQ(outcome["runtime_window"], false) << "no window of the runtime's own, " << c.reported;
    if (!parsed) {
      EXPECT_EQ(errors.lines(),
                (std::vector<std::string>{
                    "[Qorvelan] Stopped a navigation to an address the program cannot read: '" + c.reported + "'",
                    "[Qorvelan] Refused a new window for an address the program cannot read: '" + c.reported + "'"}));
    }
    drive_view(window_view);
  }
  EXPECT_EQ(fake_state()["navigations"], json::array({kServiceAddress})) << "the hooks load nothing themselves";
}

// ---- A page's fullscreen element -------------------------------------------------------------------

bool fake_fullscreen_changed(bool contains) {
  auto raise = fake_export<bool (*)(bool)>("qv_fake_runtime_fullscreen_changed");
  return raise != nullptr && raise(contains);
}

void fake_set_fullscreen(bool contains) {
  auto set = fake_export<void (*)(bool)>("qv_fake_runtime_set_fullscreen");
  ASSERT_NE(set, nullptr);
  set(contains);
}

TEST_F(WebViewLayer, APagesFullscreenElementHasTheWindowCoverItsMonitorUntilItGoesOrANewDocumentComes) {
  open(kServiceAddress);
  // The lesson's video goes fullscreen, then the learner presses Esc.
  ASSERT_TRUE(fake_fullscreen_changed(true));
  EXPECT_TRUE(host_->covering.empty()) << "not inside the runtime's event";
  ASSERT_TRUE(pump_until([&] { return host_->covering.size() == 1u; }));
  ASSERT_TRUE(fake_fullscreen_changed(false));
  ASSERT_TRUE(pump_until([&] { return host_->covering.size() == 2u; }));
  EXPECT_EQ(host_->covering, (std::vector<bool>{true, false}));

  // Fullscreen again, and the page goes on to another document without a word from the runtime.
  ASSERT_TRUE(fake_fullscreen_changed(true));
  ASSERT_TRUE(pump_until([&] { return host_->covering.size() == 3u; }));
  ASSERT_TRUE(fake_content_loading(1));  // still fullscreen in the new document: it stays
  pump_for(100ms);
  EXPECT_EQ(host_->covering.size(), 3u);
  fake_set_fullscreen(false);
  ASSERT_TRUE(fake_content_loading(2));
  ASSERT_TRUE(pump_until([&] { return host_->covering.size() == 4u; }));
  EXPECT_EQ(host_->covering, (std::vector<bool>{true, false, true, false}));
}

// ---- Windows the pages open ----------------------------------------------------------------------------

json fake_new_window(const json& request) {
  auto raise = fake_export<const char* (*)(const char*)>("qv_fake_runtime_new_window");
  return raise != nullptr ? json::parse(raise(request.dump().c_str())) : json();
}

bool fake_window_close_requested() {
  auto raise = fake_export<bool (*)()>("qv_fake_runtime_window_close_requested");
  return raise != nullptr && raise();
}

// Raises a new-window request on the web view driven now and waits until the runtime has its answer;
// the outcome (see the stand-in's qv_fake_runtime_new_window_outcome).
json request_new_window(const json& request) {
  const json raised = fake_new_window(request);
  EXPECT_TRUE(raised.is_object()) << "no NewWindowRequested handler";
  if (!raised.is_object()) return json();
  EXPECT_TRUE(pump_until([&] { return fake_new_window_outcome(raised["request"])["settled"] == true; }));
  return fake_new_window_outcome(raised["request"]);
}

// Raises NavigationStarting as the runtime reports {"uri", "user_initiated"?, "redirected"?, "id"?}.
json fake_navigation(const json& request) {
  auto raise = fake_export<const char* (*)(const char*)>("qv_fake_runtime_navigation");
  return raise != nullptr ? json::parse(raise(request.dump().c_str())) : json();
}

TEST_F(WebViewLayer, WhatThePageSendsOutWithoutTheLearnerReachesTheBrowserOnceAndNoWindowOpensForIt) {
  auto env = std::make_shared<RecordingLinkEnv>();
  auto links = service_links();
  on_navigation_ = [env, links](const PageRequest& request) { return shell::decide_navigation(request, *links, *env); };
  on_new_window_ = [env, links](const PageRequest& request) {
    return shell::decide_new_window(request, *links, *env);
  };
  open(kServiceAddress);
  using Addresses = std::vector<std::string>;
  // The test moves the clock: a page's loop comes within moments, the learner's clicks seconds apart.
  const auto restart = [&env] {
    *env = RecordingLinkEnv{};
    env->step = 0s;
  };
  const auto later = [](std::chrono::milliseconds by) { RecordingLinkEnv::clock() += by; };
  restart();

  // A page that loops outside addresses by itself, by script or by the link page script's window.open:
  // every navigation is cancelled, the browser gets the first only.
  for (int i = 0; i < 25; ++i) {
    const std::string address = "https://reklama.example/" + std::to_string(i);
    const std::string wrapped = "qorvelan-external://https//reklama.example/" + std::to_string(i);
    const json started = fake_navigation({{"uri", i % 2 == 0 ? address : wrapped}, {"user_initiated", false}});
    ASSERT_TRUE(started.is_object()) << "no NavigationStarting handler";
    EXPECT_EQ(started["cancel"], true) << address;
    later(300ms);
  }
  EXPECT_EQ(env->handed_off, Addresses{"https://reklama.example/0"});
  // A window.open of its own in a timer opens nothing and hands nothing over.
  for (const char* address : {"https://reklama.example/oyna", "https://qorvelan.uz/darslar"}) {
    const json outcome = request_new_window({{"uri", address}, {"user_initiated", false}});
    EXPECT_EQ(outcome["handled"], true) << address;
    EXPECT_EQ(outcome["new_window"], nullptr) << address;
    EXPECT_EQ(outcome["runtime_window"], false) << address;
  }
  EXPECT_TRUE(frames_->empty()) << "no window was asked for";
  EXPECT_EQ(env->handed_off, Addresses{"https://reklama.example/0"});

  // Three clicks on an outside link, and on a button calling window.open: three times each.
  restart();
  for (int click = 0; click < 3; ++click) {
    later(3s);
    const json link =
        fake_navigation({{"uri", "qorvelan-external://https//qonun.example/modda"}, {"user_initiated", true}});
    EXPECT_EQ(link["cancel"], true);
    later(3s);
    EXPECT_EQ(request_new_window({{"uri", "https://qonun.example/oyna"}, {"user_initiated", true}})["handled"], true);
  }
  EXPECT_EQ(env->handed_off, (Addresses{"https://qonun.example/modda", "https://qonun.example/oyna",
                                        "https://qonun.example/modda", "https://qonun.example/oyna",
                                        "https://qonun.example/modda", "https://qonun.example/oyna"}));

  // One click whose page then asks for more in its name while the runtime still calls it the learner's:
  // the click's address, then the view's one address of the span without the learner; no window.
  restart();
  later(3s);
  EXPECT_EQ(fake_navigation({{"uri", "https://tolov.example/karta"}, {"user_initiated", true}})["cancel"], true);
  later(500ms);
  for (const char* more : {"https://reklama.example/bosish/1", "https://reklama.example/bosish/2"}) {
    EXPECT_EQ(fake_navigation({{"uri", more}, {"user_initiated", true}})["cancel"], true) << more;
  }
  EXPECT_EQ(request_new_window({{"uri", std::string(kServiceAddress) + "reklama"}, {"user_initiated", true}})["handled"],
            true);
  EXPECT_EQ(env->handed_off, (Addresses{"https://tolov.example/karta", "https://reklama.example/bosish/1"}));
  EXPECT_TRUE(frames_->empty());

  // A redirect hop is the learner's only when its load's first hop was, whatever the runtime says of the hop.
  restart();
  later(3s);
  const json pays = fake_navigation({{"uri", std::string(kServiceAddress) + "tolov"}, {"user_initiated", true}});
  EXPECT_EQ(pays["cancel"], false);
  EXPECT_EQ(fake_navigation({{"uri", "https://tolov.example/chek"}, {"user_initiated", true}, {"redirected", true},
                             {"id", pays["id"]}})["cancel"],
            true);
  later(3s);
  const json by_itself = fake_navigation({{"uri", std::string(kServiceAddress) + "qayta"}, {"user_initiated", false}});
  EXPECT_EQ(by_itself["cancel"], false);
  EXPECT_EQ(fake_navigation({{"uri", "https://reklama.example/qayta"}, {"user_initiated", true}, {"redirected", true},
                             {"id", by_itself["id"]}})["cancel"],
            true);
  EXPECT_EQ(env->handed_off, Addresses{"https://tolov.example/chek"}) << "the page's own redirect waits its turn";
  // An inside window the learner asked for opens.
  later(3s);
  EXPECT_EQ(request_new_window({{"uri", std::string(kServiceAddress) + "darslar"}})["new_window"], 0);
  EXPECT_EQ(frames_->size(), 1u);
}

class WindowsThePagesOpen : public WebViewLayer {
 protected:
  void SetUp() override {
    WebViewLayer::SetUp();
    on_navigation_ = [env = env_, links = links_](const PageRequest& request) {
      return shell::decide_navigation(request, *links, *env);
    };
    on_new_window_ = [env = env_, links = links_](const PageRequest& request) {
      return shell::decide_new_window(request, *links, *env);
    };
  }

  // Opens the window and a popup of its page for `address`; the popup's web view is driven from then on.
  void open_with_popup(const std::string& address) {
    open(kServiceAddress);
    window_view_ = fake_views() - 1;
    const json outcome = request_new_window({{"uri", address}});
    ASSERT_EQ(outcome["new_window"], 0) << outcome.dump();
    ASSERT_EQ(frames_->size(), 1u);
    ASSERT_TRUE(pump_until([] { return fake_state()["loads"].size() == 1u; })) << "the popup's first load";
  }

  std::shared_ptr<RecordingLinkEnv> env_ = std::make_shared<RecordingLinkEnv>();
  std::shared_ptr<shell::LinkPolicy> links_ = service_links();
  int window_view_ = -1;
};

TEST_F(WindowsThePagesOpen, AnAllowedWindowIsAWebViewOfTheProgramsWithTheWindowsSettingsScriptsAndHooks) {
  open(kServiceAddress);
  const json window = fake_state();
  const int window_view = fake_views() - 1;
  const std::string address = std::string(kServiceAddress) + "darslar?mavzu=2";

  const json raised = fake_new_window({{"uri", address}, {"width", 500}, {"height", 420}});
  EXPECT_EQ(raised["handled"], false);
  EXPECT_EQ(env_->lines, (std::vector<std::string>{"out: New window request: " + address,
                                                   "out: Allowing new window for internal URL: " + address}));
  // The runtime waits for the program's web view: the request is answered only once it is ready.
  EXPECT_EQ(fake_new_window_outcome(raised["request"])["settled"], false);
  ASSERT_TRUE(pump_until([&] { return fake_new_window_outcome(raised["request"])["settled"] == true; }));
  const json outcome = fake_new_window_outcome(raised["request"]);
  EXPECT_EQ(outcome["deferrals"], 1);
  EXPECT_EQ(outcome["new_window"], 0) << "the newest web view: the program's own";
  EXPECT_EQ(outcome["rule_broken"], nullptr);
  EXPECT_EQ(outcome["runtime_window"], false);

  // In a window of its own, of the size the page asked for, shown once the popup is ready.
  ASSERT_EQ(frames_->size(), 1u);
  const TestFrame& frame = *frames_->front();
  ASSERT_TRUE(frame.asked.has_value());
  EXPECT_EQ(frame.asked->width, 500);
  EXPECT_EQ(frame.asked->height, 420);
  EXPECT_EQ(frame.opener, parent_) << "on the opener's monitor";
  EXPECT_EQ(frame.owner, parent_) << "owned by the window, never behind it";
  EXPECT_TRUE(frame.shown);
  EXPECT_NE(frame.view, nullptr) << "the window holds the popup's web view";

  // Settings and every document script in place (their completion reported) before the runtime took the
  // view; the own-host filter only after, when it takes effect.
  ASSERT_TRUE(pump_until([] { return fake_state()["loads"].size() == 1u; }));
  json popup = fake_state();
  EXPECT_EQ(popup["given_as_new_window"],
            json({{"scripts", 2}, {"scripts_completed", 2}, {"filters", 0}, {"settings", window["settings"].size()}}));
  EXPECT_EQ(popup["settings"], window["settings"]);
  EXPECT_EQ(popup["scripts"], window["scripts"]) << "the bridge and the window's scripts";
  // The program's hosts for the popup's own documents only: a worker's request reaches the window's view.
  json documents_only = window["filters"];
  for (json& filter : documents_only) filter["source_kinds"] = 1;
  EXPECT_EQ(popup["filters"], documents_only);
  EXPECT_EQ(popup["events"].value("NavigationStarting", 0), window["events"].value("NavigationStarting", 0));
  EXPECT_EQ(popup["events"].value("NewWindowRequested", 0), 1);
  EXPECT_EQ(popup["events"].value("WebResourceRequested", 0), 1);
  EXPECT_EQ(popup["events"].value("WindowCloseRequested", 0), 1);
  // Its first load is the runtime's, judged by the window's navigation hook.
  EXPECT_EQ(popup["loads"], json::array({{{"uri", address}, {"cancelled", false}}}));
  EXPECT_EQ(popup["navigations"], json::array()) << "the program loads nothing into it itself";
  EXPECT_EQ(env_->lines.back(), "out: Navigation to: " + address);
  EXPECT_TRUE(env_->handed_off.empty());
  // Its own hosts are answered as the window's are.
  const json served = fake_exchange(fake_request({{"uri", "http://qorvelan.localhost/index.html"},
                                                  {"method", "GET"}, {"headers", json::object()}}));
  ASSERT_TRUE(served["response"].is_object());
  EXPECT_EQ(served["response"]["status"], 200);
  for (const char* worker : {"shared_worker", "service_worker"}) {
    EXPECT_EQ(fake_request({{"uri", "http://ipc.localhost/plugin:window|title"},
                            {"method", "POST"},
                            {"headers", json::object()},
                            {"source", worker}}),
              0)
        << "a " << worker << "'s request is raised on the window's view alone";
  }
  drive_view(window_view);
  for (const char* worker : {"shared_worker", "service_worker"}) {
    const int id = fake_request({{"uri", "http://qorvelan.localhost/index.html"},
                                 {"method", "GET"},
                                 {"headers", json::object()},
                                 {"source", worker}});
    EXPECT_GT(id, 0) << worker;
  }
  EXPECT_EQ(fake_state()["closed"], false);
}

TEST_F(WindowsThePagesOpen, ThePopupsLaterOutsideNavigationIsHandedOffAndItsOwnNewWindowsAreJudged) {
  open_with_popup(std::string(kServiceAddress) + "darslar");
  ASSERT_TRUE(fake_content_loading(1));  // the inside page shows

  // The page sets the popup's location outside: stopped, handed to the browser; the popup keeps its page.
  *env_ = RecordingLinkEnv{};
  const json outside = fake_hook_event("qv_fake_runtime_navigation_starting", "https://example.com/tashqi?f=1");
  EXPECT_EQ(outside["cancel"], true);
  EXPECT_EQ(env_->handed_off, std::vector<std::string>{"https://example.com/tashqi?f=1"});
  pump_for(200ms);
  EXPECT_NE(frames_->front()->hwnd, nullptr) << "a popup that shows a page stays";
  EXPECT_EQ(fake_state()["closed"], false);

  // Its page's fullscreen element covers the popup's own window's monitor.
  ASSERT_TRUE(fake_fullscreen_changed(true));
  ASSERT_TRUE(pump_until([&] { return frames_->front()->covering.size() == 1u; }));
  EXPECT_EQ(frames_->front()->covering, std::vector<bool>{true});
  EXPECT_TRUE(host_->covering.empty()) << "the main window stays as it is";

  // The popup's own window.open: refused and handed off for an outside address ...
  *env_ = RecordingLinkEnv{};
  json outcome = request_new_window({{"uri", "https://example.com/reklama"}});
  EXPECT_EQ(outcome["handled"], true);
  EXPECT_EQ(outcome["new_window"], nullptr);
  EXPECT_EQ(env_->handed_off, std::vector<std::string>{"https://example.com/reklama"});
  EXPECT_EQ(frames_->size(), 1u) << "no window for it";
  // ... and shown in a window of the program's own for an inside one: on the popup's monitor, owned by
  // the main window all the same.
  outcome = request_new_window({{"uri", std::string(kServiceAddress) + "javoblar"}});
  EXPECT_EQ(outcome["new_window"], 0);
  EXPECT_EQ(frames_->size(), 2u);
  EXPECT_TRUE(frames_->back()->shown);
  EXPECT_EQ(frames_->back()->opener, frames_->front()->hwnd);
  EXPECT_EQ(frames_->back()->owner, parent_);
}

TEST_F(WindowsThePagesOpen, APopupThatShowedNothingButAStoppedLoadCloses) {
  // The inside address redirects outside before anything shows: the hop is stopped and handed off, and
  // the empty window goes.
  open_with_popup(std::string(kServiceAddress) + "chiqish?to=tashqi");
  *env_ = RecordingLinkEnv{};
  const json redirected = fake_hook_event("qv_fake_runtime_navigation_starting", "https://example.com/tashqi");
  EXPECT_EQ(redirected["cancel"], true);
  EXPECT_EQ(env_->handed_off, std::vector<std::string>{"https://example.com/tashqi"});
  EXPECT_NE(frames_->front()->hwnd, nullptr) << "closed once the event is answered, not inside it";
  ASSERT_TRUE(pump_until([&] { return frames_->front()->hwnd == nullptr; }));
  EXPECT_EQ(fake_state()["closed"], true) << "its web view is closed";
  EXPECT_EQ(frames_->front()->view, nullptr);

  // An address the program cannot read counts as stopped too.
  frames_->clear();
  drive_view(window_view_);
  const json outcome = request_new_window({{"uri", std::string(kServiceAddress) + "boshqa"}});
  ASSERT_EQ(outcome["new_window"], 0);
  ASSERT_TRUE(pump_until([] { return fake_state()["loads"].size() == 1u; }));
  const ErrorLines errors(scratch_->path() / L"stderr-popup.txt");
  EXPECT_EQ(fake_hook_event("qv_fake_runtime_navigation_starting", "http://[::1")["cancel"], true);
  ASSERT_TRUE(pump_until([&] { return frames_->front()->hwnd == nullptr; }));
  EXPECT_EQ(errors.lines(),
            std::vector<std::string>{
                "[Qorvelan] Stopped a navigation to an address the program cannot read: 'http://[::1'"});
}

TEST_F(WindowsThePagesOpen, ThePagesWindowCloseTheWindowsCloseAndTheBrowsersEndCloseItsPopups) {
  open_with_popup(std::string(kServiceAddress) + "darslar");
  ASSERT_TRUE(fake_content_loading(1));
  // window.close() of the popup's page.
  ASSERT_TRUE(fake_window_close_requested());
  EXPECT_NE(frames_->front()->hwnd, nullptr) << "not inside the runtime's event";
  ASSERT_TRUE(pump_until([&] { return frames_->front()->hwnd == nullptr; }));
  EXPECT_EQ(fake_state()["closed"], true);

  // The window closes: its popups go with it.
  drive_view(window_view_);
  ASSERT_EQ(request_new_window({{"uri", std::string(kServiceAddress) + "a"}})["new_window"], 0);
  ASSERT_EQ(frames_->size(), 2u);
  close();
  EXPECT_EQ(frames_->back()->hwnd, nullptr);
  EXPECT_EQ(fake_state()["closed"], true);

  // The browser ends: the popups living in it are closed, the window gets its new browser.
  open(kServiceAddress);
  const int environments = fake_creations()["environments"];
  ASSERT_EQ(request_new_window({{"uri", std::string(kServiceAddress) + "b"}})["new_window"], 0);
  ASSERT_EQ(frames_->size(), 3u);
  ASSERT_EQ(fake_browser_exited(), 1);
  ASSERT_TRUE(pump_until([&] { return fake_creations()["environments"] == environments + 1; }));
  ASSERT_TRUE(pump_until([&] { return frames_->back()->hwnd == nullptr; }));
}

TEST_F(WindowsThePagesOpen, AWindowThatCannotBeMadeIsRefusedAndNothingOpens) {
  open(kServiceAddress);
  *refuse_frames_ = true;
  const ErrorLines errors(scratch_->path() / L"stderr-no-frame.txt");
  const std::string address = std::string(kServiceAddress) + "darslar";
  const json outcome = request_new_window({{"uri", address}});
  EXPECT_EQ(outcome["handled"], true);
  EXPECT_EQ(outcome["new_window"], nullptr);
  EXPECT_EQ(outcome["runtime_window"], false);
  EXPECT_EQ(errors.lines(),
            std::vector<std::string>{"[Qorvelan] cannot open a window for " + address + ": no window left to give"});

  // Nor does the runtime get a window of its own when its web view cannot be made; a line says so, and
  // the opener goes on.
  *refuse_frames_ = false;
  fake_fail_creations({{"controller", failures(1, E_OUTOFMEMORY, false)}});
  const json failed = request_new_window({{"uri", address}});
  EXPECT_EQ(failed["handled"], true);
  EXPECT_EQ(failed["runtime_window"], false);
  ASSERT_EQ(frames_->size(), 1u);
  EXPECT_EQ(frames_->front()->hwnd, nullptr) << "the window made for it is closed again";
  const std::vector<std::string> lines = errors.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("[Qorvelan] cannot open a window for " + address + ": cannot create its web view: ", 0),
            0u)
      << lines[1];
  EXPECT_EQ(fake_state()["closed"], false) << "the opener goes on";
}

// ---- The page's process fails ---------------------------------------------------------------------

constexpr int kDocument = webview2::COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;

json document_request(const std::string& uri, int context = kDocument) {
  return {{"uri", uri}, {"method", "GET"}, {"headers", json::object()}, {"context", context}};
}

TEST_F(WebViewLayer, TheEndOfThePagesProcessReachesTheHookWithItsReasonAndThePagesAddress) {
  auto heard = std::make_shared<std::vector<WebProcessGone>>();
  on_web_process_gone_ = [heard](const WebProcessGone& gone) {
    heard->push_back(gone);
    return RecoveryPlan{};
  };
  const std::string page = std::string(kServiceAddress) + "imtihon?bilet=3";
  open(page.c_str());
  EXPECT_EQ(fake_state()["events"].value("ProcessFailed", 0), 1);
  using namespace webview2;
  struct Case {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    int reason;  // negative: a runtime without the second arguments interface
    std::optional<WebProcessEnd> expected_end;  // nullopt: the hook is not asked
  } const cases[] = {
      {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED,
       WebProcessEnd::crashed},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY,
       WebProcessEnd::exceeded_memory_limit},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, -1, WebProcessEnd::crashed},
      // One report of a busy page is no failure (the run of them is timed in a test of its own).
      {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE, COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE,
       std::nullopt},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED,
       std::nullopt},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED,
       std::nullopt},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED, std::nullopt},
  };
  for (const Case& c : cases) {
    heard->clear();
    ASSERT_TRUE(fake_process_failed(c.kind, c.reason));
    if (!c.expected_end) {
      EXPECT_TRUE(heard->empty()) << "kind " << c.kind;
      continue;
    }
    ASSERT_EQ(heard->size(), 1u) << "kind " << c.kind;
    EXPECT_EQ(heard->front().reason, *c.expected_end) << "kind " << c.kind << ", reason " << c.reason;
    EXPECT_EQ(heard->front().address, page);
  }
  const json state = fake_state();
  EXPECT_EQ(state["reloads"], 0) << "the hook left it to the engine";
  EXPECT_EQ(state["navigations"], json::array({page}));
}

TEST_F(WebViewLayer, TheProgramsPolicyReloadsOnceThenServesTheStoppedPageAsTheFailedAddress) {
  auto policy = std::make_shared<shell::WebProcessCrashPolicy>();
  on_web_process_gone_ = [policy](const WebProcessGone& gone) {
    return shell::decide_web_process_gone(gone, *policy, shell::RecoveryClock::now()).recovery;
  };
  const std::string page = std::string(kServiceAddress) + "imtihon?bilet=3#savol-2";
  open(page.c_str());
  const auto crash = [] {
    return fake_process_failed(webview2::COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                               webview2::COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
  };

  ASSERT_TRUE(crash());
  json state = fake_state();
  EXPECT_EQ(state["reloads"], 1);
  EXPECT_EQ(state["navigations"].size(), 1u);
  EXPECT_EQ(state["filters"], own_host_filters()) << "nothing waits to be served after a reload";

  ASSERT_TRUE(crash());  // again within a minute
  state = fake_state();
  EXPECT_EQ(state["reloads"], 1);
  EXPECT_EQ(state["navigations"], json::array({page, page})) << "the failed address is loaded again";
  const json armed = {{"uri", "https://qorvelan.uz/imtihon\\?bilet=3"}, {"context", kDocument}, {"source_kinds", 1}};
  ASSERT_EQ(state["filters"].size(), own_host_filters().size() + 1);
  EXPECT_EQ(state["filters"].back(), armed);

  // Another kind of request for the address, or a document elsewhere, is not even raised.
  for (const json& other : {document_request("https://qorvelan.uz/imtihon?bilet=3", 3),
                            document_request("https://qorvelan.uz/imtihon?bilet=4"),
                            document_request("https://qorvelan.uz/imtihon")}) {
    EXPECT_EQ(fake_request(other), 0) << other.dump();
  }
  EXPECT_TRUE(fake_state()["removed_filters"].empty());

  const json exchange = fake_exchange(fake_request(document_request("https://qorvelan.uz/imtihon?bilet=3")));
  ASSERT_TRUE(exchange["completed"].get<bool>());
  const json& response = exchange["response"];
  ASSERT_TRUE(response.is_object());
  EXPECT_EQ(response["status"], 200);
  EXPECT_EQ(header_lines(response["headers"]).at("Content-Type"), "text/html; charset=utf-8");
  const std::string html = response["body"];
  EXPECT_EQ(html, shell::page_stopped_html());
  EXPECT_NE(html.find(R"(href="">Qayta urinish</a>)"), std::string::npos) << "its button tries this address again";
  EXPECT_EQ(fake_state()["removed_filters"], json::array({armed}));

  // Served once: the button's load of the same address goes to the network, unraised.
  EXPECT_EQ(fake_request(document_request("https://qorvelan.uz/imtihon?bilet=3")), 0);
  EXPECT_TRUE(calls().empty());
}

// Raises NavigationStarting for `uri` and returns its load's number.
unsigned long long fake_load_starts(const std::string& uri) {
  const json started = fake_hook_event("qv_fake_runtime_navigation_starting", uri);
  EXPECT_TRUE(started.is_object()) << "no NavigationStarting handler";
  return started.is_object() ? started["id"].get<unsigned long long>() : 0;
}

bool fake_load_completes(unsigned long long id, bool success, int status = 0, int http_status = 0) {
  auto raise = fake_export<bool (*)(unsigned long long, bool, int, int)>("qv_fake_runtime_navigation_completed");
  return raise != nullptr && raise(id, success, status, http_status);
}

json fake_certificate_error(const std::string& uri, int status) {
  auto raise = fake_export<const char* (*)(const char*, int)>("qv_fake_runtime_certificate_error");
  return raise != nullptr ? json::parse(raise(uri.c_str(), status)) : json();
}

TEST_F(WebViewLayer, AShownPageTriesItsAddressAgainOnceOnTheTimerWhileItIsStillShown) {
  auto answer = std::make_shared<RecoveryPlan>(RecoveryPlan{.action = RecoveryPlan::Action::show_page,
                                                            .html = "<p>Xizmat topilmadi</p>",
                                                            .retry_every = std::chrono::milliseconds(150),
                                                            .retry_when_online = false});
  on_web_process_gone_ = [answer](const WebProcessGone&) { return *answer; };
  open(kServiceAddress);
  const auto crash = [] {
    return fake_process_failed(webview2::COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                               webview2::COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
  };

  // Not served before the try: the try takes the page back so the network answers it.
  ASSERT_TRUE(crash());
  EXPECT_EQ(fake_state()["navigations"].size(), 2u);
  ASSERT_TRUE(pump_until([] { return fake_state()["navigations"].size() == 3u; }, 5s));
  EXPECT_EQ(fake_state()["navigations"][2], kServiceAddress);
  EXPECT_EQ(fake_state()["removed_filters"].size(), 1u);
  EXPECT_EQ(fake_request(document_request(kServiceAddress)), 0) << "the page's filter is gone";
  pump_for(500ms);
  EXPECT_EQ(fake_state()["navigations"].size(), 3u) << "one try per page shown; only a failed try shows it again";

  // Served and on screen, then the user goes elsewhere before the timer: the page they went to is left
  // alone.
  ASSERT_TRUE(crash());
  EXPECT_EQ(fake_exchange(fake_request(document_request(kServiceAddress)))["response"]["body"], answer->html);
  ASSERT_TRUE(fake_load_completes(fake_load_starts(kServiceAddress), true));
  fake_set_source("https://qorvelan.uz/boshqa");
  pump_for(500ms);
  EXPECT_EQ(fake_state()["navigations"].size(), 4u);

  // A closed view tries nothing.
  fake_set_source(kServiceAddress);
  ASSERT_TRUE(crash());
  view_.reset();
  pump_for(500ms);
  EXPECT_EQ(fake_state()["navigations"].size(), 5u);
}

// ---- A top-level load fails ------------------------------------------------------------------------


TEST_F(WebViewLayer, AFailedLoadReachesTheHookWithItsKindAndTheAddressItAskedFor) {
  auto heard = std::make_shared<std::vector<LoadFailure>>();
  on_load_failed_ = [heard](const LoadFailure& failure) {
    heard->push_back(failure);
    return RecoveryPlan{};
  };
  open(kServiceAddress);
  using namespace webview2;
  struct Case {
    bool success;
    int status;
    int http_status;  // negative: a runtime without the second arguments interface
    std::optional<LoadFailureKind> expected;  // nullopt: the hook is not asked
  } const cases[] = {
      {true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 200, std::nullopt},
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED, 0, LoadFailureKind::network},
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, -1, LoadFailureKind::network},
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, 0, LoadFailureKind::network},
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, 0, LoadFailureKind::network},
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED, 0, LoadFailureKind::tls},
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0, LoadFailureKind::cancelled},
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED, 0, LoadFailureKind::other},
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 404, std::nullopt},
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 200, std::nullopt},
  };
  for (const Case& c : cases) {
    heard->clear();
    // Another load starting meanwhile does not take the failed one's address.
    const auto id = fake_load_starts("https://qorvelan.uz/kirish");
    (void)fake_load_starts("https://qorvelan.uz/testlar?b=2");
    ASSERT_TRUE(fake_load_completes(id, c.success, c.status, c.http_status));
    if (!c.expected) {
      EXPECT_TRUE(heard->empty()) << "status " << c.status;
      continue;
    }
    ASSERT_EQ(heard->size(), 1u) << "status " << c.status;
    EXPECT_EQ(heard->front().kind, *c.expected) << "status " << c.status;
    EXPECT_EQ(heard->front().address, "https://qorvelan.uz/kirish") << "status " << c.status;
    EXPECT_FALSE(heard->front().description.empty());
    EXPECT_FALSE(heard->front().page_shown);
  }
  // A load the window never saw start is the page's own address.
  heard->clear();
  fake_set_source("https://qorvelan.uz/boshqa");
  ASSERT_TRUE(fake_load_completes(1, false, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT));
  ASSERT_EQ(heard->size(), 1u);
  EXPECT_EQ(heard->front().address, "https://qorvelan.uz/boshqa");
  // Loads that never completed are forgotten, the oldest first, once many more have started.
  heard->clear();
  const auto forgotten = fake_load_starts("https://qorvelan.uz/eski");
  for (int i = 0; i < 16; ++i) (void)fake_load_starts("https://qorvelan.uz/yangi");
  ASSERT_TRUE(fake_load_completes(forgotten, false, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT));
  ASSERT_EQ(heard->size(), 1u);
  EXPECT_EQ(heard->front().address, "https://qorvelan.uz/boshqa");
  EXPECT_EQ(fake_state()["navigations"], json::array({kServiceAddress})) << "the hook left it to the engine";
}

// The program's own decision, with the retry brought forward so the test need not wait for it.
LoadFailedHook program_load_policy(std::shared_ptr<std::vector<LoadFailure>> heard) {
  return [heard](const LoadFailure& failure) {
    heard->push_back(failure);
    RecoveryPlan recovery = shell::decide_load_failure(failure).recovery;
    if (recovery.retry_every) {
      EXPECT_EQ(*recovery.retry_every, std::chrono::milliseconds(shell::kUnreachableRetryEvery));
      recovery.retry_every = 100ms;
    }
    return recovery;
  };
}

TEST_F(WebViewLayer, TheProgramsPolicyServesTheOfflinePageAsTheFailedAddressAndNothingForACancelledLoad) {
  auto heard = std::make_shared<std::vector<LoadFailure>>();
  on_load_failed_ = program_load_policy(heard);
  open(kServiceAddress);
  const std::string page = "https://qorvelan.uz/imtihon?bilet=3#savol-2";

  ASSERT_TRUE(fake_load_completes(fake_load_starts(page), false,
                                  webview2::COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED));
  ASSERT_TRUE(fake_load_completes(
      fake_load_starts(page), false,
      webview2::COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED, -1));
  EXPECT_EQ(fake_state()["navigations"].size(), 1u) << "a cancelled or taken-over load shows nothing";

  ASSERT_TRUE(fake_load_completes(fake_load_starts(page), false,
                                  webview2::COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED));
  json state = fake_state();
  EXPECT_EQ(state["navigations"], json::array({kServiceAddress, page}));
  const json armed = {{"uri", "https://qorvelan.uz/imtihon\\?bilet=3"}, {"context", kDocument}, {"source_kinds", 1}};
  ASSERT_EQ(state["filters"].size(), own_host_filters().size() + 1);
  EXPECT_EQ(state["filters"].back(), armed);

  // The same failure reported again before the page is served loads nothing more.
  ASSERT_TRUE(fake_load_completes(fake_load_starts(page), false,
                                  webview2::COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED));
  EXPECT_EQ(fake_state()["navigations"].size(), 2u);

  const json exchange = fake_exchange(fake_request(document_request("https://qorvelan.uz/imtihon?bilet=3")));
  ASSERT_TRUE(exchange["response"].is_object());
  EXPECT_EQ(exchange["response"]["status"], 200);
  EXPECT_EQ(exchange["response"]["body"], shell::page_unreachable_html(LoadFailureKind::network));
  EXPECT_EQ(fake_state()["removed_filters"], json::array({armed}));
  ASSERT_EQ(heard->size(), 3u) << "each failure is asked about";
  EXPECT_EQ(heard->at(2).kind, LoadFailureKind::network);
}

json fake_download_starting(const std::string& uri) {
  auto raise = fake_export<const char* (*)(const char*)>("qv_fake_runtime_download_starting");
  return raise != nullptr ? json::parse(raise(uri.c_str())) : json();
}

TEST_F(WebViewLayer, ALinkToAFileDownloadsItAndThePageStaysInEitherOrderOfTheDownloadAndTheAbortedLoad) {
  auto heard = std::make_shared<std::vector<LoadFailure>>();
  on_load_failed_ = program_load_policy(heard);
  open(kServiceAddress);
  const std::string file = "https://qorvelan.uz/fayllar/qoidalar-2025.pdf";
  const auto aborted = [](unsigned long long load) {
    return fake_load_completes(load, false, webview2::COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 0);
  };
  // The runtime ends the load as aborted, without a response, and reports the download before that or
  // (as the engine does it: the load ends before the download is made) after it.
  enum class Order { download_first, download_after_the_aborted_load };
  for (const Order order : {Order::download_first, Order::download_after_the_aborted_load}) {
    const auto load = fake_load_starts(file);
    if (order == Order::download_first) {
      const json download = fake_download_starting(file);
      ASSERT_TRUE(download.is_object()) << "no DownloadStarting handler";
      EXPECT_EQ(download, json({{"cancel", false}, {"handled", false}, {"changes", 0}}))
          << "the runtime's own download bar and folder stay";
      ASSERT_TRUE(aborted(load));
    } else {
      ASSERT_TRUE(aborted(load));
      EXPECT_TRUE(heard->empty()) << "not judged while the download may still be reported";
      ASSERT_TRUE(fake_download_starting(file).is_object());
    }
    pump_for(std::chrono::milliseconds(webview::kAbortedLoadWait) + 500ms);  // longer than the retry too
    EXPECT_TRUE(heard->empty()) << "no failed load";
    const json state = fake_state();
    EXPECT_EQ(state["navigations"], json::array({kServiceAddress})) << "the page stays; nothing is loaded again";
    EXPECT_EQ(state["filters"], own_host_filters()) << "no offline page armed";
  }

  // A connection that broke off in the same way without a download is a network failure still, once no
  // download came.
  ASSERT_TRUE(aborted(fake_load_starts(file)));
  EXPECT_TRUE(heard->empty());
  ASSERT_TRUE(pump_until([&] { return heard->size() == 1u; }));
  EXPECT_EQ(heard->front().kind, LoadFailureKind::network);
  EXPECT_EQ(heard->front().address, file);
  EXPECT_EQ(fake_state()["navigations"], json::array({kServiceAddress, file}));

  // The learner went on meanwhile: the aborted load shows nothing.
  heard->clear();
  ASSERT_TRUE(aborted(fake_load_starts(file)));
  ASSERT_TRUE(fake_load_completes(fake_load_starts(kServiceAddress), true, 0, 200));
  pump_for(std::chrono::milliseconds(webview::kAbortedLoadWait) + 500ms);
  EXPECT_TRUE(heard->empty());
}

TEST_F(WebViewLayer, ARuntimeThatCannotReportDownloadsCountsAnAbortedLoadAsFailedAtOnce) {
  const WithoutInterfaces older(L"ICoreWebView2_4");
  auto heard = std::make_shared<std::vector<LoadFailure>>();
  on_load_failed_ = program_load_policy(heard);
  open(kServiceAddress);
  ASSERT_TRUE(fake_download_starting("https://qorvelan.uz/a.pdf").is_null()) << "no download event to wait for";
  ASSERT_TRUE(fake_load_completes(fake_load_starts("https://qorvelan.uz/a.pdf"), false,
                                  webview2::COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 0));
  ASSERT_EQ(heard->size(), 1u);
  EXPECT_EQ(heard->front().kind, LoadFailureKind::network);
}

TEST_F(WebViewLayer, TheOfflinePageAsksItsAddressOnItsTimerAndOnlyALoadThatWorksEndsTheTries) {
  auto heard = std::make_shared<std::vector<LoadFailure>>();
  on_load_failed_ = program_load_policy(heard);
  open(kServiceAddress);
  const auto navigations = [] { return fake_state()["navigations"].size(); };
  const auto tries = [] { return fake_state()["executed"].size(); };

  ASSERT_TRUE(fake_load_completes(fake_load_starts(kServiceAddress), false,
                                  webview2::COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED));
  ASSERT_EQ(navigations(), 2u);
  const auto shown = fake_load_starts(kServiceAddress);
  ASSERT_TRUE(fake_exchange(fake_request(document_request(kServiceAddress)))["response"].is_object());
  ASSERT_TRUE(fake_load_completes(shown, true, 0, 200));  // its own load keeps the tries

  // Each try is the page's own: it asks the address and loads it only once it answers. While the
  // service stays away nothing is loaded, and the page stays with its timer.
  ASSERT_TRUE(pump_until([&] { return tries() >= 2u; }, 5s)) << "tries on the timer";
  EXPECT_EQ(fake_state()["executed"][0], shell::kUnreachableRetryScript);
  EXPECT_EQ(navigations(), 2u) << "nothing loaded, nothing in between";

  // The service answers: the page loads its address again, and that load works. No more tries.
  ASSERT_TRUE(fake_load_completes(fake_load_starts(kServiceAddress), true, 0, 200));
  const std::size_t after_return = tries();
  pump_for(400ms);
  EXPECT_EQ(tries(), after_return);
  EXPECT_EQ(heard->size(), 1u);
}

TEST_F(WebViewLayer, TheOfflinePagesTryRunsItsScriptOnlyOnceItsDocumentCommittedInEitherOrderOfItsEvents) {
  auto heard = std::make_shared<std::vector<LoadFailure>>();
  on_load_failed_ = program_load_policy(heard);
  enum Event { commits, loads, picture_fails };
  struct Case {
    const char* what;
    std::vector<Event> after_serving;
    bool script;  // the try is the page's own script; otherwise its address is loaded outright
  } const cases[] = {
      {"it commits, then loads", {commits, loads}, true},
      {"the runtime tells of the load before the commit", {loads, commits}, true},
      // A slow line: committed, the load still on its way when the timer comes would wait; it ends
      // failed for a picture, the page is there.
      {"it commits, its load ends failed", {commits, picture_fails}, true},
      // Served, but nothing of it reached the view: no script to run in a blank page.
      {"nothing commits", {}, false},
  };
  for (const Case& c : cases) {
    open(kServiceAddress);
    ASSERT_TRUE(fake_load_completes(fake_load_starts(kServiceAddress), false,
                                    webview2::COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED));
    ASSERT_EQ(fake_state()["navigations"].size(), 2u) << c.what;
    const auto shown = fake_load_starts(kServiceAddress);
    ASSERT_TRUE(fake_exchange(fake_request(document_request(kServiceAddress)))["response"].is_object()) << c.what;
    for (const Event event : c.after_serving) {
      if (event == commits) {
        ASSERT_TRUE(fake_content_loading(shown));
      }
      if (event == loads) {
        ASSERT_TRUE(fake_load_completes(shown, true, 0, 200));
      }
      // The runtime reports the load aborted after a response: the server's page is what shows.
      if (event == picture_fails) {
        ASSERT_TRUE(fake_load_completes(shown, false, webview2::COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 200));
      }
    }
    if (c.after_serving.empty()) {
      // Its load never ends either: no load is on its way once the runtime gave up on it.
      ASSERT_TRUE(fake_load_completes(shown, false, webview2::COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 200));
    }
    ASSERT_TRUE(pump_until([] { return !fake_state()["executed"].empty() || fake_state()["navigations"].size() > 2; },
                           5s))
        << c.what;
    const json state = fake_state();
    if (c.script) {
      EXPECT_EQ(state["executed"], json::array({shell::kUnreachableRetryScript})) << c.what;
      EXPECT_EQ(state["navigations"].size(), 2u) << c.what;
    } else {
      EXPECT_TRUE(state["executed"].empty()) << c.what;
      EXPECT_EQ(state["navigations"].size(), 3u) << c.what;
      EXPECT_EQ(state["navigations"].back(), kServiceAddress) << c.what;
    }
    close();
  }
}

TEST_F(WebViewLayer, ACertificateErrorIsAlwaysRefusedAndATopLevelOneShowsTheOfflinePageForIt) {
  auto heard = std::make_shared<std::vector<LoadFailure>>();
  on_load_failed_ = program_load_policy(heard);
  open(kServiceAddress);
  using namespace webview2;
  const std::string page = "https://qorvelan.uz/natijalar";
  const auto id = fake_load_starts(page);

  // A sub-resource's: refused, and the page goes on.
  const json image = fake_certificate_error("https://cdn.example.com/rasm.png",
                                            COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED);
  ASSERT_TRUE(image.is_object()) << "no certificate-error handler";
  EXPECT_EQ(image["action"], COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL);
  EXPECT_TRUE(heard->empty());

  const json top = fake_certificate_error(page, COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT);
  EXPECT_EQ(top["action"], COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL);
  EXPECT_EQ(top["puts"], 1);
  ASSERT_EQ(heard->size(), 1u);
  EXPECT_EQ(heard->front().kind, LoadFailureKind::tls);
  EXPECT_EQ(heard->front().address, page);
  // The load's own failure report, after the event, asks for nothing more.
  ASSERT_TRUE(fake_load_completes(id, false, COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT));
  EXPECT_EQ(heard->size(), 1u);
  EXPECT_EQ(fake_state()["navigations"], json::array({kServiceAddress, page}));
  EXPECT_EQ(fake_exchange(fake_request(document_request(page)))["response"]["body"],
            shell::page_unreachable_html(LoadFailureKind::tls));
}


TEST_F(WebViewLayer, AnOlderRuntimeKeepsItsOwnCertificateAndDropHandlingAndFailedLoadsStillShowThePage) {
  const WithoutInterfaces older(L"ICoreWebView2_14,ICoreWebView2Controller4");
  auto heard = std::make_shared<std::vector<LoadFailure>>();
  on_load_failed_ = program_load_policy(heard);
  {
    const ErrorLines errors(scratch_->path() / L"stderr.txt");
    open(kServiceAddress);
    view_.reset();
    ::DestroyWindow(std::exchange(parent_, nullptr));
    open(kServiceAddress);
    const std::vector<std::string> lines = errors.lines();
    ASSERT_EQ(lines.size(), 1u) << "said once, for the first view";
    EXPECT_EQ(lines[0],
              "[Qorvelan] This WebView2 Runtime cannot report certificate errors to the program; its own error page "
              "shows them");
  }
  const json state = fake_state();
  EXPECT_EQ(state["events"].value("ServerCertificateErrorDetected", 0), 0);
  EXPECT_TRUE(state["allow_external_drop"].is_null()) << "nothing to tell a runtime without the setting";
  EXPECT_TRUE(fake_certificate_error(kServiceAddress, 2).is_null());

  ASSERT_TRUE(fake_load_completes(fake_load_starts(kServiceAddress), false,
                                  webview2::COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED));
  ASSERT_EQ(heard->size(), 1u);
  EXPECT_EQ(heard->front().kind, LoadFailureKind::tls);
  EXPECT_EQ(fake_state()["navigations"].size(), 2u);
}

// ---- Making the browser: failed creations are tried again ------------------------------------------

constexpr HRESULT kInvalidState = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

TEST_F(WebViewLayer, ACreationThatFailsIsTriedAgainFromANewEnvironmentUntilItSucceeds) {
  struct Case {
    const char* name;
    json plan;
    int environments;  // asked for in all
    int controllers;
  } const cases[] = {
      {"an environment reported failed twice", {{"environment", failures(2, E_FAIL, false)}}, 3, 1},
      {"an environment refused at once", {{"environment", failures(1, E_OUTOFMEMORY, true)}}, 2, 1},
      {"a controller reported failed twice",
       {{"controller", failures(2, HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION), false)}}, 3, 3},
      {"a controller refused at once, then an environment", {{"controller", failures(1, E_FAIL, true)},
                                                              {"environment", failures(1, E_FAIL, false)}}, 3, 2},
  };
  load_stand_in();
  for (const Case& c : cases) {
    fake_fail_creations(c.plan);
    const json start = fake_creations();
    open(kServiceAddress);
    const json after = fake_creations();
    EXPECT_EQ(after["environments"].get<int>() - start["environments"].get<int>(), c.environments) << c.name;
    EXPECT_EQ(after["controllers"].get<int>() - start["controllers"].get<int>(), c.controllers) << c.name;
    EXPECT_EQ(after["failures_left"], 0) << c.name;
    // Every try on the same folder with the same options.
    const json& requests = after["environment_requests"];
    for (std::size_t i = requests.size() - static_cast<std::size_t>(c.environments); i < requests.size(); ++i) {
      EXPECT_EQ(requests[i], requests.back()) << c.name;
    }
    // The window got the last try's view, set up in full.
    EXPECT_EQ(fake_state()["navigations"], json::array({kServiceAddress})) << c.name;
    EXPECT_EQ(fake_state()["scripts_when_navigated"], 2) << c.name;
    close();
  }
}

TEST_F(WebViewLayer, ACreationIsGivenUpAfterTheLastTryOrAtOnceWhenNoTryCanHelp) {
  load_stand_in();
  struct Case {
    const char* name;
    json plan;
    int environments;
    std::string error;
  } const cases[] = {
      {"a folder in use with other options", {{"environment", failures(1, kInvalidState, false)}}, 1,
       "cannot create the web view environment: "},
      {"the same, from the controller", {{"controller", failures(1, kInvalidState, false)}}, 1,
       "cannot create the web view: "},
      {"a window gone before its view", {{"controller", failures(1, E_ABORT, true)}}, 1, "cannot create the web view: "},
      {"a failure on every try", {{"environment", failures(3, E_ACCESSDENIED, false)}}, 3,
       "cannot create the web view environment: "},
  };
  for (const Case& c : cases) {
    fake_fail_creations(c.plan);
    const int start = fake_creations()["environments"];
    auto view = try_open(kServiceAddress);
    ASSERT_FALSE(view) << c.name;
    EXPECT_EQ(view.error().rfind(c.error, 0), 0u) << c.name << ": " << view.error();
    EXPECT_EQ(fake_creations()["environments"].get<int>() - start, c.environments) << c.name;
    // The user is told why, in the same words.
    ASSERT_FALSE(host_->asked.empty()) << c.name;
    EXPECT_EQ(host_->asked.back(), view.error()) << c.name;
    ::DestroyWindow(std::exchange(parent_, nullptr));
  }
  EXPECT_EQ(host_->asked.size(), std::size(cases)) << "asked once each";
  fake_fail_creations(json::object());
}

TEST_F(WebViewLayer, AfterEveryTryFailedTheUserIsAskedAndTheirTryAgainStartsAFreshRound) {
  load_stand_in();
  const int start = fake_creations()["environments"];
  // Every try of the first round and of the second fails; the user asks for a second round, not a third.
  fake_fail_creations({{"environment", failures(6, E_ACCESSDENIED, false)}});
  host_->try_again = {true, false};
  auto view = try_open(kServiceAddress);
  ASSERT_FALSE(view);
  EXPECT_EQ(fake_creations()["environments"].get<int>() - start, 6) << "two rounds of three tries";
  ASSERT_EQ(host_->asked.size(), 2u);
  EXPECT_EQ(host_->asked[0].rfind("cannot create the web view environment: ", 0), 0u) << host_->asked[0];
  EXPECT_NE(host_->asked[0].find("(os error "), std::string::npos) << "with the system's text and its code";
  ::DestroyWindow(std::exchange(parent_, nullptr));

  // A try again that works: the window gets its view.
  host_->asked.clear();
  fake_fail_creations({{"environment", failures(3, E_ACCESSDENIED, false)}});
  host_->try_again = {true};
  open(kServiceAddress);
  EXPECT_EQ(host_->asked.size(), 1u);
  EXPECT_EQ(fake_state()["navigations"], json::array({kServiceAddress}));
}

TEST_F(WebViewLayer, TheFirstStartWhoseBrowserEndsWhileItIsSetUpGetsTheNextOneAndNeverHangs) {
  load_stand_in();
  const int environments = fake_creations()["environments"];
  auto end_during_setup = fake_export<void (*)()>("qv_fake_runtime_end_browser_during_setup");
  ASSERT_NE(end_during_setup, nullptr);
  end_during_setup();
  // Were the first build's answer lost, the start would wait for it for ever: the loop is ended then.
  std::atomic<bool> done{false};
  const DWORD loop_thread = ::GetCurrentThreadId();
  std::thread watchdog([&done, loop_thread] {
    for (int waited = 0; waited < 300 && !done; ++waited) std::this_thread::sleep_for(100ms);
    if (!done) ::PostThreadMessageW(loop_thread, WM_QUIT, 0, 0);
  });
  auto view = try_open(kServiceAddress);
  done = true;
  watchdog.join();
  ASSERT_TRUE(view) << view.error();
  view_ = std::move(*view);
  EXPECT_EQ(fake_creations()["environments"], environments + 2) << "the one that ended, then a new one";
  EXPECT_EQ(fake_state()["navigations"], json::array({kServiceAddress}));
}

// ---- A new browser after the browser process ended -------------------------------------------------

// The window's hook as the program has it, on a clock the test moves.
struct FakeClockPolicy {
  shell::WebProcessCrashPolicy policy;
  shell::RecoveryClock::time_point now{std::chrono::hours(1)};
  std::vector<WebProcessGone> heard;
  std::vector<std::string> lines;
};

WebProcessGoneHook program_policy(const std::shared_ptr<FakeClockPolicy>& clock) {
  return [clock](const WebProcessGone& gone) {
    clock->heard.push_back(gone);
    auto decision = shell::decide_web_process_gone(gone, clock->policy, clock->now);
    if (decision.line) clock->lines.push_back(*decision.line);
    return decision.recovery;
  };
}

// The browser made `environments`-th has its web view set up and has loaded its first document.
bool new_browser_shown(int environments) {
  const json made = fake_creations();
  return made["environments"] == environments && made["exit_handlers"] == 1 && fake_state()["navigations"].size() == 1u;
}

TEST_F(WebViewLayer, AnEndedBrowserIsMadeAgainWithTheSameFolderAndOptionsAndThenTheStoppedPage) {
  auto clock = std::make_shared<FakeClockPolicy>();
  on_web_process_gone_ = program_policy(clock);
  const std::string page = std::string(kServiceAddress) + "imtihon?bilet=3";
  open(page.c_str());
  const json first = fake_creations();
  EXPECT_EQ(first["exit_handlers"], 1);
  const int environments = first["environments"];

  // The page's process-failure event for the same end waits for the environment's: nothing is made yet.
  ASSERT_TRUE(fake_process_failed(webview2::COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
                                  webview2::COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED));
  EXPECT_TRUE(clock->heard.empty());

  // The end is carried out from the loop, not inside the runtime's event.
  ASSERT_EQ(fake_browser_exited(), 1);
  EXPECT_TRUE(clock->heard.empty()) << "nothing was done inside the event";
  ASSERT_TRUE(pump_until([&] { return new_browser_shown(environments + 1); }));
  json made = fake_creations();
  EXPECT_EQ(made["environments"], environments + 1);
  EXPECT_EQ(made["environment_requests"].back(), first["environment_requests"].back()) << "same folder, same options";
  EXPECT_EQ(fake_browser_exited(1), 0) << "the ended browser's handler is gone";
  EXPECT_EQ(made["exit_handlers"], 1) << "the new one is watched";
  ASSERT_EQ(clock->heard.size(), 1u);
  EXPECT_EQ(clock->heard[0].address, page);
  EXPECT_EQ(clock->heard[0].reason, WebProcessEnd::crashed);
  EXPECT_EQ(clock->lines, std::vector<std::string>{"The page's web content process crashed; reloading " +
                                                   std::string(kServiceAddress) + "imtihon"});
  // The new web view is set up as the first was: scripts before its first document, the page again.
  json state = fake_state();
  EXPECT_EQ(state["scripts"].size(), 2u);
  EXPECT_EQ(state["scripts_when_navigated"], 2);
  EXPECT_EQ(state["navigations"], json::array({page}));
  EXPECT_EQ(state["allow_external_drop"], true);
  EXPECT_EQ(state["settings"].value("AreDevToolsEnabled", true), false);
  EXPECT_EQ(state["filters"], own_host_filters());

  // Again within the minute: a new browser shows the stopped page, served as the page's own document.
  clock->now += std::chrono::seconds(30);
  ASSERT_EQ(fake_browser_exited(), 1);
  ASSERT_TRUE(pump_until([&] { return new_browser_shown(environments + 2); }));
  state = fake_state();
  EXPECT_EQ(state["navigations"], json::array({page}));
  ASSERT_EQ(state["filters"].size(), own_host_filters().size() + 1);
  const json served = fake_exchange(fake_request(document_request(page)));
  ASSERT_TRUE(served["response"].is_object());
  EXPECT_EQ(served["response"]["body"], shell::page_stopped_html());
  ASSERT_EQ(clock->lines.size(), 2u);
  EXPECT_EQ(clock->lines[1], "The page's web content process crashed again within a minute; showing the error page "
                             "for " + std::string(kServiceAddress) + "imtihon");

  // The stopped page's own browser ending within the minute: no browser is made any more, unless the
  // user asks for one.
  clock->now += std::chrono::seconds(30);
  ASSERT_EQ(fake_browser_exited(), 1);
  pump_for(200ms);
  EXPECT_EQ(fake_creations()["environments"], environments + 2);
  EXPECT_EQ(host_->asked, std::vector<std::string>{"the web view's browser process keeps ending"});
  EXPECT_EQ(host_->shown, std::vector<std::string>{"the web view's browser process keeps ending"});
  EXPECT_EQ(clock->heard.size(), 3u);
  EXPECT_TRUE(fake_state()["closed"].get<bool>()) << "the ended browser's view is closed";
  view_->fit(RECT{0, 0, 10, 10});  // a window without a browser still takes its calls
  view_->set_visible(false);
  view_->take_focus();
}

TEST_F(WebViewLayer, AnEndPastTheHooksMinuteLoadsThePageAgainInsteadOfTheStoppedPage) {
  auto clock = std::make_shared<FakeClockPolicy>();
  on_web_process_gone_ = program_policy(clock);
  open(kServiceAddress);
  const int environments = fake_creations()["environments"];
  for (int end = 1; end <= 3; ++end) {
    clock->now += std::chrono::seconds(61);
    ASSERT_EQ(fake_browser_exited(), 1);
    ASSERT_TRUE(pump_until([&] { return new_browser_shown(environments + end); }));
    EXPECT_EQ(fake_state()["filters"], own_host_filters()) << "nothing armed to be served, end " << end;
  }
  EXPECT_EQ(clock->lines.size(), 3u);
  for (const std::string& line : clock->lines) EXPECT_NE(line.find("; reloading "), std::string::npos) << line;
}

TEST_F(WebViewLayer, ABrowserThatCannotBeMadeAgainLeavesTheWindowEmptyAndAClosedWindowMakesNone) {
  auto clock = std::make_shared<FakeClockPolicy>();
  on_web_process_gone_ = program_policy(clock);
  open(kServiceAddress);
  const int environments = fake_creations()["environments"];

  // Every try of the new browser fails: the window stays, without a web view, saying why in its place,
  // and the user is asked.
  fake_fail_creations({{"environment", failures(3, E_FAIL, false)}});
  ASSERT_EQ(fake_browser_exited(), 1);
  ASSERT_TRUE(pump_until([&] { return host_->asked.size() == 1u; }));
  pump_for(200ms);
  EXPECT_EQ(fake_creations()["environments"], environments + 3);
  EXPECT_EQ(host_->asked[0].rfind("cannot create the web view environment: ", 0), 0u) << host_->asked[0];
  EXPECT_EQ(host_->shown, std::vector<std::string>{host_->asked[0]});
  view_->fit(RECT{0, 0, 10, 10});

  close();

  // The same in another window, where the user tries again: a new browser, and the text goes.
  host_->asked.clear();
  host_->shown.clear();
  host_->try_again = {true};
  clock->now += std::chrono::minutes(5);
  open(kServiceAddress);
  const int before_again = fake_creations()["environments"];
  fake_fail_creations({{"environment", failures(3, E_FAIL, false)}});
  ASSERT_EQ(fake_browser_exited(), 1);
  ASSERT_TRUE(pump_until([&] { return host_->shown.size() == 2u; }));
  EXPECT_EQ(fake_creations()["environments"], before_again + 4) << "three failed tries, then the user's";
  EXPECT_EQ(host_->asked.size(), 1u);
  EXPECT_EQ(host_->shown[1], "") << "a window with a browser again says nothing in its place";
  EXPECT_EQ(fake_state()["navigations"], json::array({kServiceAddress}));
  close();

  // The window closes while its new browser is on its way: nothing arrives afterwards.
  clock->now += std::chrono::minutes(5);
  open(kServiceAddress);
  const int controllers = fake_creations()["controllers"];
  ASSERT_EQ(fake_browser_exited(), 1);
  ASSERT_TRUE(pump_until([&] { return fake_creations()["controllers"] == controllers + 1; }));
  view_.reset();
  pump_for(200ms);
  EXPECT_EQ(fake_state()["navigations"], json::array()) << "the late browser loads nothing";
}

TEST_F(WebViewLayer, ARuntimeThatCannotReportItsBrowsersEndKeepsTheWindowAsItIs) {
  const WithoutInterfaces older(L"ICoreWebView2Environment5");
  auto clock = std::make_shared<FakeClockPolicy>();
  on_web_process_gone_ = program_policy(clock);
  open(kServiceAddress);
  const int environments = fake_creations()["environments"];
  EXPECT_EQ(fake_creations()["exit_handlers"], 0);
  ASSERT_TRUE(fake_process_failed(webview2::COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
                                  webview2::COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED));
  pump_for(200ms);
  EXPECT_EQ(fake_creations()["environments"], environments);
  EXPECT_TRUE(clock->heard.empty());
}

// ---- The hand-off leaves the runtime's handlers -----------------------------------------------------

TEST_F(WebViewLayer, TheHandOffRunsFromTheLoopOnceTheHandlerHasAnsweredWithItsLinesInOrder) {
  auto order = std::make_shared<std::vector<std::string>>();
  const shell::SystemLinkEnv::Opener refusing = [order](std::string_view address) -> tl::expected<void, std::string> {
    order->push_back("hand-off " + std::string(address));
    return tl::unexpected(std::string("No application is associated (os error 1155)"));
  };
  auto links = service_links();
  // Three clicks, seconds apart.
  const shell::SystemLinkEnv::Clock clicks_apart = [] { return RecordingLinkEnv::clock() += 3s; };
  on_navigation_ = [refusing, links, clicks_apart](const PageRequest& request) {
    shell::SystemLinkEnv env(refusing, clicks_apart);
    return shell::decide_navigation(request, *links, env);
  };
  on_new_window_ = [refusing, links, clicks_apart](const PageRequest& request) {
    shell::SystemLinkEnv env(refusing, clicks_apart);
    return shell::decide_new_window(request, *links, env);
  };
  open(kServiceAddress);
  const ErrorLines errors(scratch_->path() / L"stderr-hand-off.txt");

  const json navigation = fake_hook_event("qv_fake_runtime_navigation_starting", "https://example.com/a");
  order->push_back("NavigationStarting answered, cancel " + navigation["cancel"].dump());
  const json wrapped =
      fake_hook_event("qv_fake_runtime_navigation_starting", "qorvelan-external://https//example.com/b");
  order->push_back("NavigationStarting answered, cancel " + wrapped["cancel"].dump());
  const json new_window = fake_hook_event("qv_fake_runtime_new_window_requested", "https://example.com/c");
  order->push_back("NewWindowRequested answered, handled " + new_window["handled"].dump());
  ASSERT_TRUE(pump_until([&] { return order->size() == 6; }));
  EXPECT_EQ(*order, (std::vector<std::string>{"NavigationStarting answered, cancel true",
                                              "NavigationStarting answered, cancel true",
                                              "NewWindowRequested answered, handled true",
                                              "hand-off https://example.com/a", "hand-off https://example.com/b",
                                              "hand-off https://example.com/c"}));
  // The failure lines come with their hand-offs, in the order of the events.
  EXPECT_EQ(errors.lines(),
            (std::vector<std::string>{
                "[Qorvelan] Failed to open URL in browser: No application is associated (os error 1155)",
                "[Qorvelan] Failed to open external URL: No application is associated (os error 1155)",
                "[Qorvelan] Failed to open new window URL: No application is associated (os error 1155)"}));
  EXPECT_EQ(fake_state()["navigations"], json::array({kServiceAddress}));
}

// ---- One call, one command -------------------------------------------------------------------------

TEST_F(WebViewLayer, ACallTheBridgeSendsAgainOverTheOtherTransportRunsOnceUntilANewDocument) {
  open(kLocalAddress);
  EXPECT_EQ(fake_state()["events"].value("ContentLoading", 0), 4)
      << "the bridge's documents, fullscreen, drops, the page's commits";
  json post = bridge_post("plugin%3Awindow%7Cinner_size", kKey);
  post["headers"]["Qorvelan-Callback"] = "5000";
  const json retry = message_call("plugin:window|inner_size", json::object(), kKey, 5000);

  // The request reached the host, then the bridge sent the call again as a message while the command
  // was still being worked on: both deliveries get the one run's answer.
  const int id = fake_request(post);
  ASSERT_TRUE(fake_message(retry, kLocalAddress));
  pump_for(100ms);
  EXPECT_FALSE(fake_exchange(id)["completed"].get<bool>());
  EXPECT_TRUE(posted().empty());
  open_gate();
  ASSERT_TRUE(pump_until([&] { return fake_exchange(id)["completed"].get<bool>() && posted().size() == 1; }));
  EXPECT_EQ(log_->plugin_runs.load(), 1);
  EXPECT_EQ(fake_exchange(id)["response"]["body"], R"({"width":1200})");
  EXPECT_EQ(json::parse(posted()[0]), json::parse(R"({"kind": "reply", "callback": 5000, "ok": true, "body": {"width": 1200}})"));

  // Once answered, the same call again is told so and runs nothing.
  ASSERT_TRUE(fake_message(retry, kLocalAddress));
  ASSERT_EQ(posted().size(), 2u);
  EXPECT_EQ(json::parse(posted()[1]),
            json({{"kind", "reply"}, {"callback", 5000}, {"ok", false}, {"body", call_already_answered_text()}}));

  // A call without the key that uses an identifier first does not make the page's own call a repeat.
  ASSERT_TRUE(fake_message(message_call("plugin:window|title", json::object(), "wrong", 6000), kLocalAddress));
  ASSERT_TRUE(fake_message(message_call("plugin:window|title", json::object(), kKey, 6000), kLocalAddress));
  ASSERT_TRUE(pump_until([] { return posted().size() == 3; }));
  EXPECT_EQ(log_->plugin_runs.load(), 2);

  // A new document's calls start afresh, whatever identifiers they draw.
  ASSERT_TRUE(fake_content_loading(2001));
  ASSERT_TRUE(fake_message(retry, kLocalAddress));
  ASSERT_TRUE(pump_until([] { return posted().size() == 4; }));
  EXPECT_EQ(json::parse(posted()[3])["body"], json({{"width", 1200}}));
  EXPECT_EQ(log_->plugin_runs.load(), 3);
}

// ---- A page that does not answer ---------------------------------------------------------------------

TEST_F(WebViewLayer, ABusyPageIsReloadedOnlyAfterTwentySecondsOfReportsAndIsNoFirstCrash) {
  using std::chrono::steady_clock;
  auto now = std::make_shared<steady_clock::time_point>(steady_clock::time_point{} + 1000h);
  const steady_clock::time_point start = *now;
  clock_ = [now] { return *now; };
  auto policy = std::make_shared<shell::WebProcessCrashPolicy>();
  auto heard = std::make_shared<std::vector<WebProcessEnd>>();
  on_web_process_gone_ = [policy, now, heard](const WebProcessGone& gone) {
    heard->push_back(gone.reason);
    return shell::decide_web_process_gone(gone, *policy, *now).recovery;
  };
  const std::string page = std::string(kServiceAddress) + "imtihon?bilet=3";
  open(page.c_str());
  const auto report = [&](steady_clock::duration at, webview2::COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    *now = start + at;
    const int reason = kind == webview2::COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE
                           ? webview2::COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE
                           : webview2::COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED;
    return fake_process_failed(kind, reason);
  };
  constexpr auto kBusy = webview2::COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE;
  constexpr auto kCrash = webview2::COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;

  // Busy for fifteen seconds, then the page completes a load: it answered, nothing was done.
  for (const auto at : {0s, 5s, 10s, 15s}) ASSERT_TRUE(report(at, kBusy));
  ASSERT_TRUE(fake_load_completes(fake_load_starts(page), true, 0, 200));
  for (const auto at : {20s, 25s, 30s, 35s}) ASSERT_TRUE(report(at, kBusy));
  EXPECT_TRUE(heard->empty());
  EXPECT_EQ(fake_state()["reloads"], 0);

  // Twenty seconds of reports in a row: the page counts as failed and is reloaded.
  ASSERT_TRUE(report(40s, kBusy));
  EXPECT_EQ(*heard, std::vector<WebProcessEnd>{WebProcessEnd::unresponsive});
  EXPECT_EQ(fake_state()["reloads"], 1);

  // A crash soon after is the first crash: reloaded again, not the stopped page.
  ASSERT_TRUE(report(45s, kCrash));
  EXPECT_EQ(fake_state()["reloads"], 2);
  EXPECT_EQ(fake_state()["navigations"], json::array({page}));
  // A second crash within the minute is the second: the stopped page.
  ASSERT_TRUE(report(50s, kCrash));
  EXPECT_EQ(fake_state()["navigations"], json::array({page, page}));
  EXPECT_EQ(*heard, (std::vector<WebProcessEnd>{WebProcessEnd::unresponsive, WebProcessEnd::crashed,
                                                WebProcessEnd::crashed}));
}

TEST_F(WebViewLayer, ABusyPageWhoseReloadCommitsNothingHasItsOwnRendererEndedInEveryOrderOfTheReloadsEvents) {
  using std::chrono::steady_clock;
  auto now = std::make_shared<steady_clock::time_point>(steady_clock::time_point{} + 1000h);
  clock_ = [now] { return *now; };
  auto policy = std::make_shared<shell::WebProcessCrashPolicy>();
  auto heard = std::make_shared<std::vector<WebProcessEnd>>();
  on_web_process_gone_ = [policy, now, heard](const WebProcessGone& gone) {
    heard->push_back(gone.reason);
    return shell::decide_web_process_gone(gone, *policy, *now).recovery;
  };
  const std::string page = std::string(kServiceAddress) + "imtihon?bilet=3";
  open(page.c_str());
  const struct ProcessesEnd {
    ~ProcessesEnd() {
      if (auto end = fake_export<void (*)()>("qv_fake_runtime_end_processes")) end();
    }
  } processes_end;
  // Busy for twenty seconds, a minute after the last round: the policy reloads it as a first failure.
  const auto busy_for_twenty_seconds = [&] {
    *now += 1min;
    for (int report = 0; report < 5; ++report) {
      *now += 5s;
      ASSERT_TRUE(fake_process_failed(webview2::COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                                      webview2::COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE));
    }
  };
  const auto ended = [](const char* serves) {
    for (const json& process : fake_processes()) {
      if (process["serves"] == serves && process["ended"] == true) return true;
    }
    return false;
  };
  const auto reloaded = std::chrono::milliseconds(webview::kReloadedBusyPageLimit) + 1s;
  enum Event { commits, loads, fails };
  struct Case {
    const char* what;
    std::vector<Event> after_reload;
    bool renderer_ended;
  } const cases[] = {
      {"the reload commits, then loads", {commits, loads}, false},
      {"the runtime tells of the load before the commit", {loads, commits}, false},
      {"the reload commits; its load ends failed (a picture)", {commits, fails}, false},
      // A slow line: the load has not ended by the limit, but the page is there.
      {"the reload commits, its load goes on", {commits}, false},
      // The network fails in the browser whatever the renderer does: no proof that it lives.
      {"the reload fails without committing", {fails}, true},
      {"the reload brings nothing", {}, true},
  };
  int reloads = 0;
  for (const Case& c : cases) {
    busy_for_twenty_seconds();
    ASSERT_EQ(fake_state()["reloads"], ++reloads) << c.what;
    const auto id = fake_load_starts(page);
    for (const Event event : c.after_reload) {
      if (event == commits) {
        ASSERT_TRUE(fake_content_loading(id));
      }
      if (event == loads) {
        ASSERT_TRUE(fake_load_completes(id, true, 0, 200));
      }
      if (event == fails) {
        ASSERT_TRUE(fake_load_completes(id, false, webview2::COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT));
      }
    }
    if (!c.renderer_ended) {
      pump_for(reloaded);
      EXPECT_FALSE(ended("page")) << c.what;
      continue;
    }
    ASSERT_TRUE(pump_until([&] { return ended("page"); }, reloaded + 10s)) << c.what;
    // It alone: the renderer of the page's other-site frames and of the windows it opened lives on.
    EXPECT_FALSE(ended("others")) << c.what;
    EXPECT_FALSE(ended("nothing")) << c.what;
    // The runtime reports the renderer gone: the crash path loads the page again, as its first crash.
    heard->clear();
    ASSERT_TRUE(fake_process_failed(webview2::COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                                    webview2::COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED));
    EXPECT_EQ(fake_state()["reloads"], ++reloads) << c.what;
    EXPECT_EQ(*heard, std::vector<WebProcessEnd>{WebProcessEnd::crashed}) << c.what;
    // Once: the new renderer is not ended in its turn.
    if (auto end = fake_export<void (*)()>("qv_fake_runtime_end_processes")) end();
    pump_for(reloaded);
    EXPECT_EQ(fake_state()["reloads"], reloads) << c.what;
    EXPECT_TRUE(fake_processes().empty()) << c.what << ": nothing listed again";
  }
}

TEST_F(WebViewLayer, ARuntimeThatCannotNameThePagesRendererHasNoRendererEnded) {
  using std::chrono::steady_clock;
  auto now = std::make_shared<steady_clock::time_point>(steady_clock::time_point{} + 1000h);
  clock_ = [now] { return *now; };
  auto policy = std::make_shared<shell::WebProcessCrashPolicy>();
  on_web_process_gone_ = [policy, now](const WebProcessGone& gone) {
    return shell::decide_web_process_gone(gone, *policy, *now).recovery;
  };
  const WithoutInterfaces older(L"ICoreWebView2Environment13");
  const ErrorLines errors(scratch_->path() / L"stderr-renderer.txt");
  open(kServiceAddress);
  const struct ProcessesEnd {
    ~ProcessesEnd() {
      if (auto end = fake_export<void (*)()>("qv_fake_runtime_end_processes")) end();
    }
  } processes_end;
  for (int report = 0; report < 5; ++report) {
    *now += 5s;
    ASSERT_TRUE(fake_process_failed(webview2::COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                                    webview2::COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE));
  }
  ASSERT_EQ(fake_state()["reloads"], 1);
  const std::string line =
      "[Qorvelan] The page has not answered since it was reloaded, and this WebView2 Runtime cannot say which "
      "render process serves it; it stays as it is";
  ASSERT_TRUE(pump_until([&] { return !errors.lines().empty(); },
                         std::chrono::milliseconds(webview::kReloadedBusyPageLimit) + 10s));
  EXPECT_EQ(errors.lines(), std::vector<std::string>{line});
  // Rather than every renderer of the environment (the windows the page opened, other sites' frames).
  for (const json& process : fake_processes()) EXPECT_EQ(process["ended"], false) << process.dump();
}

// ---- Notifications ------------------------------------------------------------------------------------

TEST_F(WebViewLayer, OnlyTheServicesOwnOriginsMayShowNotificationsAndNoOneIsAsked) {
  on_notification_permission_ = [](const url::Url& origin) {
    return shell::may_notify(origin, "qorvelan.uz");  // the program's own rule for its service
  };
  open(kServiceAddress);
  using webview2::COREWEBVIEW2_PERMISSION_STATE_ALLOW, webview2::COREWEBVIEW2_PERMISSION_STATE_DENY;
  // Asked by the page as it loads (the runtime then says no learner's action started it) or after a click:
  // the same answer.
  const auto asks = [](const char* origin, int kind = webview2::COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS) {
    auto raise = fake_export<int (*)(const char*, int, bool)>("qv_fake_runtime_permission");
    if (raise == nullptr) return -1;
    const int at_load = raise(origin, kind, false);
    const int clicked = raise(origin, kind, true);
    return at_load == clicked ? at_load : -2;
  };
  const struct {
    const char* origin;
    int state;
  } cases[] = {
      {"https://qorvelan.uz/", COREWEBVIEW2_PERMISSION_STATE_ALLOW},
      {"https://imtihon.qorvelan.uz", COREWEBVIEW2_PERMISSION_STATE_ALLOW},
      // A frame or page of anyone else, a look-alike host, another scheme, an address that cannot be read.
      {"https://video.example.com/", COREWEBVIEW2_PERMISSION_STATE_DENY},
      {"https://qorvelan.uz.example.com/", COREWEBVIEW2_PERMISSION_STATE_DENY},
      {"http://qorvelan.localhost/", COREWEBVIEW2_PERMISSION_STATE_DENY},
      {"file:///C:/qorvelan.uz/", COREWEBVIEW2_PERMISSION_STATE_DENY},
      {"https://[::1", COREWEBVIEW2_PERMISSION_STATE_DENY},
  };
  for (const auto& c : cases) EXPECT_EQ(asks(c.origin), c.state) << c.origin;
  // No answer is kept in the profile: the rule is asked every time, never an answer saved before.
  const auto saved = [] {
    auto read = fake_export<int (*)()>("qv_fake_runtime_permission_saved");
    return read != nullptr ? read() : -2;
  };
  EXPECT_EQ(saved(), 0);
  // Other permissions keep the runtime's own answer.
  EXPECT_EQ(asks("https://qorvelan.uz/", webview2::COREWEBVIEW2_PERMISSION_KIND_CAMERA),
            webview2::COREWEBVIEW2_PERMISSION_STATE_DEFAULT);
}

TEST_F(WebViewLayer, ARuntimeThatCannotBeToldWhereToKeepPermissionsStillHasThemAnswered) {
  on_notification_permission_ = [](const url::Url& origin) { return shell::may_notify(origin, "qorvelan.uz"); };
  const WithoutInterfaces older(L"ICoreWebView2PermissionRequestedEventArgs3");
  open(kServiceAddress);
  auto raise = fake_export<int (*)(const char*, int)>("qv_fake_runtime_permission_requested");
  ASSERT_NE(raise, nullptr);
  EXPECT_EQ(raise("https://qorvelan.uz/", webview2::COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS),
            webview2::COREWEBVIEW2_PERMISSION_STATE_ALLOW);
  EXPECT_EQ(raise("https://video.example.com/", webview2::COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS),
            webview2::COREWEBVIEW2_PERMISSION_STATE_DENY);
}

// ---- The network comes back --------------------------------------------------------------------------

TEST_F(WebViewLayer, TheOfflinePageTriesWhenInternetReachabilityReturnsAndHoldsAndListensOnlyWhileShown) {
  on_load_failed_ = [](const LoadFailure& failure) { return shell::decide_load_failure(failure).recovery; };
  open(kServiceAddress);
  const auto& network = testing::network_list();
  const auto tries = [] { return fake_state()["executed"].size(); };
  // The offline page, served as the failed address; its own timer is half a minute away.
  const auto show_offline_page = [] {
    ASSERT_TRUE(fake_load_completes(fake_load_starts(kServiceAddress), false,
                                    webview2::COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED));
    const auto shown = fake_load_starts(kServiceAddress);
    ASSERT_TRUE(fake_exchange(fake_request(document_request(kServiceAddress)))["response"].is_object());
    ASSERT_TRUE(fake_load_completes(shown, true, 0, 200));
  };
  EXPECT_EQ(network.created, 0) << "nothing of it on the way to the first page";

  show_offline_page();
  // The system's manager is started once the runtime's event that showed the page is over.
  EXPECT_EQ(network.created, 0);
  ASSERT_TRUE(pump_until([&] { return network.advised == 1; }));
  EXPECT_EQ(network.created_inside_runtime_event, 0);
  // The network is still gone, or only a local network is there (a virtual adapter): nothing.
  testing::raise_connectivity(NLM_CONNECTIVITY_DISCONNECTED);
  testing::raise_connectivity(NLM_CONNECTIVITY_IPV4_LOCALNETWORK);
  pump_for(std::chrono::milliseconds(kNetworkSettle) + 500ms);
  EXPECT_EQ(tries(), 0u);

  // The internet appears and goes again within a moment, as adapters that come and go report: nothing.
  testing::raise_connectivity(NLM_CONNECTIVITY_IPV4_INTERNET);
  testing::raise_connectivity(NLM_CONNECTIVITY_IPV4_LOCALNETWORK);
  pump_for(std::chrono::milliseconds(kNetworkSettle) + 500ms);
  EXPECT_EQ(tries(), 0u);

  // It appears and holds, with more reports of other adapters meanwhile: one try, the page's own, once
  // it has held.
  testing::raise_connectivity(NLM_CONNECTIVITY_IPV4_INTERNET);
  testing::raise_connectivity(
      static_cast<NLM_CONNECTIVITY>(NLM_CONNECTIVITY_IPV4_INTERNET | NLM_CONNECTIVITY_IPV6_LOCALNETWORK));
  EXPECT_EQ(tries(), 0u) << "not at once";
  ASSERT_TRUE(pump_until([&] { return tries() == 1u; }));
  EXPECT_EQ(fake_state()["executed"][0], shell::kUnreachableRetryScript);
  EXPECT_EQ(fake_state()["navigations"].size(), 2u) << "the page loads its address itself, once it answers";
  pump_for(std::chrono::milliseconds(kNetworkSettle) + 500ms);
  EXPECT_EQ(tries(), 1u) << "further reports of the same reachability change nothing";

  // The page's try loads the address, and that load works: no more listening.
  ASSERT_TRUE(fake_load_completes(fake_load_starts(kServiceAddress), true, 0, 200));
  EXPECT_EQ(network.unadvised, 1);
  EXPECT_TRUE(network.sinks.empty());

  // Shown again, and the user goes on to another page before the network comes back: left alone.
  show_offline_page();
  ASSERT_TRUE(pump_until([&] { return network.advised == 2; }));
  fake_set_source("https://qorvelan.uz/boshqa");
  testing::raise_connectivity(NLM_CONNECTIVITY_DISCONNECTED);
  testing::raise_connectivity(NLM_CONNECTIVITY_IPV4_INTERNET);
  ASSERT_TRUE(pump_until([&] { return network.unadvised == 2; }));
  EXPECT_EQ(tries(), 1u);

  // Shown once more when the window closes: the registration ends with it.
  fake_set_source(kServiceAddress);
  show_offline_page();
  ASSERT_TRUE(pump_until([&] { return network.advised == 3; }));
  view_.reset();
  EXPECT_EQ(network.unadvised, 3);
  EXPECT_TRUE(network.sinks.empty());
  EXPECT_EQ(network.created_inside_runtime_event, 0);
}

TEST_F(WebViewLayer, WithoutANetworkListManagerTheOfflinePageStillRetriesOnItsTimer) {
  testing::network_list().available = false;
  auto heard = std::make_shared<std::vector<LoadFailure>>();
  on_load_failed_ = program_load_policy(heard);
  open(kServiceAddress);
  ASSERT_TRUE(fake_load_completes(fake_load_starts(kServiceAddress), false,
                                  webview2::COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT));
  ASSERT_EQ(fake_state()["navigations"].size(), 2u);
  EXPECT_EQ(fake_exchange(fake_request(document_request(kServiceAddress)))["response"]["body"],
            shell::page_unreachable_html(LoadFailureKind::network));
  ASSERT_TRUE(fake_load_completes(fake_load_starts(kServiceAddress), true)) << "the offline page on screen";
  ASSERT_TRUE(pump_until([] { return fake_state()["executed"].size() == 1u; }, 5s)) << "the timer's try";
  EXPECT_EQ(testing::network_list().created, 1);
  EXPECT_EQ(testing::network_list().advised, 0);
}

// ---- Windows the pages open, in every order the runtime may choose -----------------------------------

// The loads a window's page starts through the runtime: its address, and the window's view again.
class PopupOrders : public WindowsThePagesOpen {
 protected:
  // A certificate's or the rule book's file, opened by the service in a window of its own.
  const std::string file_ = std::string(kServiceAddress) + "sertifikat/yuklab-olish?id=7";
};

TEST_F(PopupOrders, AWindowOpenedOnlyForADownloadClosesOnceItStartsAndTheOpenerShowsTheDownloadList) {
  enum class Order { download_first, download_after_the_aborted_load };
  for (const Order order : {Order::download_first, Order::download_after_the_aborted_load}) {
    frames_->clear();
    open_with_popup(file_);
    const json first = fake_state()["loads"][0];
    ASSERT_EQ(first["uri"], file_);
    // The popup's first load (the runtime's own) turns into a download.
    const auto load = fake_load_starts(file_);
    if (order == Order::download_after_the_aborted_load) {
      ASSERT_TRUE(fake_load_completes(load, false, webview2::COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 0));
    }
    ASSERT_TRUE(fake_download_starting(file_).is_object());
    EXPECT_EQ(fake_state()["closed"], false) << "not inside the runtime's event: the download goes on";
    if (order == Order::download_first) {
      ASSERT_TRUE(fake_load_completes(load, false, webview2::COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 0));
    }
    ASSERT_TRUE(pump_until([&] { return frames_->front()->hwnd == nullptr; }));
    EXPECT_EQ(fake_state()["closed"], true);
    EXPECT_EQ(fake_state()["navigations"], json::array()) << "no offline page in it, nothing loaded again";
    drive_view(window_view_);
    EXPECT_EQ(fake_state()["download_dialogs"], 1) << "the learner still sees the download";
    EXPECT_EQ(fake_state()["navigations"], json::array({kServiceAddress})) << "the opener stays as it is";
    close();
  }

  // A window that shows a page keeps it, whatever the page downloads.
  frames_->clear();
  open_with_popup(std::string(kServiceAddress) + "darslar");
  fake_set_source(std::string(kServiceAddress) + "darslar");
  ASSERT_TRUE(fake_content_loading(1));
  ASSERT_TRUE(fake_download_starting(file_).is_object());
  pump_for(200ms);
  EXPECT_NE(frames_->front()->hwnd, nullptr);
  drive_view(window_view_);
  EXPECT_EQ(fake_state()["download_dialogs"], 0) << "the runtime's own download bar shows it there";
}

TEST_F(PopupOrders, APopupsPageThatIsGoneIsLoadedAgainOnceThenLeftAsItIs) {
  auto window_hook = std::make_shared<int>(0);
  on_web_process_gone_ = [window_hook](const WebProcessGone&) {
    ++*window_hook;
    return RecoveryPlan{.action = RecoveryPlan::Action::reload};
  };
  open_with_popup(std::string(kServiceAddress) + "darslar");
  const ErrorLines errors(scratch_->path() / L"stderr-popup-gone.txt");
  const auto crash = [] {
    return fake_process_failed(webview2::COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                               webview2::COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
  };
  fake_set_source(std::string(kServiceAddress) + "darslar");
  ASSERT_TRUE(crash());
  EXPECT_EQ(fake_state()["reloads"], 1);
  ASSERT_TRUE(crash());
  EXPECT_EQ(fake_state()["reloads"], 1) << "once";
  EXPECT_EQ(errors.lines(), std::vector<std::string>{
                                "[Qorvelan] The page of a window opened by the service stopped again (" +
                                std::string(kServiceAddress) + "darslar); it is left as it is"});
  EXPECT_EQ(*window_hook, 0) << "the window's own rule counts the window's page only";
  drive_view(window_view_);
  EXPECT_EQ(fake_state()["reloads"], 0);
}

TEST_F(PopupOrders, AWindowThatIsNotReadyInTimeIsRefusedWithALineAndTheOpenerGoesOn) {
  open(kServiceAddress);
  const ErrorLines errors(scratch_->path() / L"stderr-popup-late.txt");
  fake_fail_creations({{"controller", json::array({{{"unanswered", true}}})}});
  const json raised = fake_new_window({{"uri", file_}});
  ASSERT_TRUE(raised.is_object());
  pump_for(1s);
  EXPECT_EQ(fake_new_window_outcome(raised["request"])["settled"], false) << "the runtime waits for the program";
  ASSERT_TRUE(pump_until([&] { return fake_new_window_outcome(raised["request"])["settled"] == true; },
                         std::chrono::milliseconds(webview::kNewWindowAnswerLimit) + 5s));
  const json outcome = fake_new_window_outcome(raised["request"]);
  EXPECT_EQ(outcome["handled"], true);
  EXPECT_EQ(outcome["new_window"], nullptr);
  EXPECT_EQ(outcome["runtime_window"], false);
  EXPECT_EQ(errors.lines(), std::vector<std::string>{"[Qorvelan] cannot open a window for " + file_ +
                                                     ": its web view was not ready within 10 s"});
  ASSERT_EQ(frames_->size(), 1u);
  EXPECT_EQ(frames_->front()->hwnd, nullptr);
  // The web view comes after all: it is closed, and nothing more is said.
  const int views = fake_views();
  auto answer = fake_export<int (*)()>("qv_fake_runtime_answer_creations");
  ASSERT_NE(answer, nullptr);
  ASSERT_EQ(answer(), 1);
  ASSERT_TRUE(pump_until([&] { return fake_views() == views + 1; }));
  ASSERT_TRUE(pump_until([] { return fake_state()["closed"] == true; }));
  EXPECT_EQ(fake_state()["navigations"], json::array());
  EXPECT_EQ(errors.lines().size(), 1u);
}

TEST_F(PopupOrders, AWindowWithADocumentTheServicePageMadeIsHostedAndWhereItGoesNextIsJudged) {
  struct Case {
    std::string requested;
    std::string next;          // where the page then sends the window
    bool next_allowed;
  } const cases[] = {
      // window.open(), then the window's location is set.
      {"about:blank", std::string(kServiceAddress) + "sertifikat/7", true},
      {"about:blank", "https://example.com/reklama", false},
      // window.open(URL.createObjectURL(certificate)).
      {"blob:https://qorvelan.uz/1b9d6bcd-bbfd-4b2d-9b5d-ab8dfbbd4bed", std::string(kServiceAddress) + "a", true},
      {"data:application/pdf;base64,JVBERi0xLjcK", "https://example.com/", false},
  };
  for (const Case& c : cases) {
    frames_->clear();
    open(kServiceAddress);
    window_view_ = fake_views() - 1;
    fake_set_source(std::string(kServiceAddress) + "imtihon/natija");
    *env_ = RecordingLinkEnv{};
    const json outcome = request_new_window({{"uri", c.requested}});
    ASSERT_EQ(outcome["new_window"], 0) << c.requested << " " << outcome.dump();
    EXPECT_EQ(outcome["runtime_window"], false) << c.requested;
    EXPECT_TRUE(env_->handed_off.empty()) << c.requested;
    // The runtime's first load of the document is the page's own: not stopped.
    ASSERT_TRUE(pump_until([] { return fake_state()["loads"].size() == 1u; })) << c.requested;
    EXPECT_EQ(fake_state()["loads"][0], json({{"uri", c.requested}, {"cancelled", false}})) << c.requested;
    const json next = fake_hook_event("qv_fake_runtime_navigation_starting", c.next);
    EXPECT_EQ(next["cancel"], !c.next_allowed) << c.requested << " then " << c.next;
    EXPECT_EQ(env_->handed_off, c.next_allowed ? std::vector<std::string>{} : std::vector<std::string>{c.next})
        << c.requested;
    close();
  }
  // The program's own pages open no such window: refused, with a line.
  open(kLocalAddress);
  fake_set_source(std::string(kLocalAddress) + "index.html");
  const ErrorLines errors(scratch_->path() / L"stderr-blank.txt");
  const json refused = request_new_window({{"uri", "about:blank"}});
  EXPECT_EQ(refused["handled"], true);
  EXPECT_EQ(refused["new_window"], nullptr);
  EXPECT_EQ(errors.lines(), std::vector<std::string>{"[Qorvelan] Refused a new window whose page carries no origin "
                                                     "the program can judge: 'about:blank'"});
}

// The opener's window closes, its browser ends, or its page's renderer ends while the runtime waits for
// the popup's web view, or once the popup is shown: the request is answered once, never with a window
// of the runtime's own, and no window or web view is left behind.
TEST_F(PopupOrders, APopupIsRightInEveryOrderAgainstItsOpenersEnd) {
  enum class Event { window_closes, browser_ends, page_renderer_ends };
  enum class When { before_its_web_view, once_shown };
  const std::string address = std::string(kServiceAddress) + "darslar";
  for (const Event event : {Event::window_closes, Event::browser_ends, Event::page_renderer_ends}) {
    for (const When when : {When::before_its_web_view, When::once_shown}) {
      const std::string what = std::string(event == Event::window_closes  ? "the window closes"
                                           : event == Event::browser_ends ? "the browser ends"
                                                                          : "the page's renderer ends") +
                               (when == When::before_its_web_view ? " before the popup's web view" : " once shown");
      frames_->clear();
      auto reloads = std::make_shared<int>(0);
      on_web_process_gone_ = [reloads](const WebProcessGone&) {
        ++*reloads;
        return RecoveryPlan{.action = RecoveryPlan::Action::reload};
      };
      open(kServiceAddress);
      const int window_view = fake_views() - 1;
      const int environments = fake_creations()["environments"];
      if (when == When::before_its_web_view) {
        fake_fail_creations({{"controller", json::array({{{"unanswered", true}}})}});
      }
      const json raised = fake_new_window({{"uri", address}});
      ASSERT_TRUE(raised.is_object()) << what;
      const int request = raised["request"];
      int popup_view = -1;  // counted from the run's first web view
      if (when == When::once_shown) {
        ASSERT_TRUE(pump_until([&] { return fake_new_window_outcome(request)["settled"] == true; })) << what;
        ASSERT_TRUE(pump_until([] { return fake_state()["loads"].size() == 1u; })) << what;
        popup_view = fake_views() - 1;
        drive_view(window_view);
      }
      const int views = fake_views();
      switch (event) {
        case Event::window_closes:
          close();
          break;
        case Event::browser_ends:
          ASSERT_EQ(fake_browser_exited(), 1) << what;
          ASSERT_TRUE(pump_until([&] { return fake_creations()["environments"] == environments + 1; })) << what;
          ASSERT_TRUE(pump_until([&] { return fake_views() == views + 1; })) << what << ": the window's new browser";
          break;
        case Event::page_renderer_ends:
          ASSERT_TRUE(fake_process_failed(webview2::COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                                          webview2::COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED))
              << what;
          EXPECT_EQ(*reloads, 1) << what << ": the opener's page is loaded again";
          break;
      }
      // The popup's web view arrives late, if it was still on its way.
      if (when == When::before_its_web_view) {
        const int made = fake_views();
        auto answer = fake_export<int (*)()>("qv_fake_runtime_answer_creations");
        ASSERT_NE(answer, nullptr);
        ASSERT_EQ(answer(), 1) << what;
        ASSERT_TRUE(pump_until([&] { return fake_views() == made + 1; })) << what;
        popup_view = made;
      }
      ASSERT_TRUE(pump_until([&] { return fake_new_window_outcome(request)["settled"] == true; })) << what;
      pump_for(200ms);
      const json outcome = fake_new_window_outcome(request);
      EXPECT_EQ(outcome["runtime_window"], false) << what;
      EXPECT_EQ(outcome["rule_broken"], nullptr) << what;
      EXPECT_EQ(outcome["handled"], true) << what;
      ASSERT_EQ(frames_->size(), 1u) << what;
      drive_view(popup_view);
      if (event == Event::page_renderer_ends) {
        // The popup lives in a web view of its own: it is shown, the opener's page loaded again beside it.
        EXPECT_TRUE(outcome["new_window"].is_number()) << what;
        EXPECT_NE(frames_->front()->hwnd, nullptr) << what;
        EXPECT_TRUE(frames_->front()->shown) << what;
        EXPECT_EQ(fake_state()["closed"], false) << what;
      } else {
        // Its window went with its opener's browser; a web view that came late is closed at once.
        EXPECT_EQ(outcome["new_window"].is_number(), when == When::once_shown) << what;
        EXPECT_EQ(frames_->front()->hwnd, nullptr) << what;
        EXPECT_EQ(fake_state()["closed"], true) << what;
      }
      close();
      pump_for(100ms);
    }
  }
}

// ---- The rules for the program's own hosts -------------------------------------------------------

TEST(OwnHosts, OnlyTheExactOriginsOfTheTwoHostsAreServedButEveryFormIsOurs) {
  using webview::OwnHost;
  struct Case {
    const char* address;
    std::optional<OwnHost> served;
    bool ours;  // answered by the program, served or refused
  } const cases[] = {
      {"http://qorvelan.localhost/", OwnHost::content, true},
      {"http://QORVELAN.localhost/assets/app.css", OwnHost::content, true},
      {"http://ipc.localhost/plugin%3Aapp%7Cversion", OwnHost::bridge, true},
      {"http://ipc.localhost:80/greet", OwnHost::bridge, true},
      {"https://ipc.localhost/greet", std::nullopt, true},
      {"http://ipc.localhost:8080/greet", std::nullopt, true},
      {"http://u@qorvelan.localhost/", std::nullopt, true},
      {"http://:p@qorvelan.localhost/", std::nullopt, true},
      {"http://qorvelan.localhost./", std::nullopt, true},
      {"ws://ipc.localhost/", std::nullopt, true},
      {"http://u:p@ipc.localhost.:81/greet", std::nullopt, true},
      // Schemes without paths: the host alone, or a query right after it.
      {"foo://qorvelan.localhost", std::nullopt, true},
      {"foo://u@ipc.localhost?x=1", std::nullopt, true},
      {"http://evil.qorvelan.localhost/", std::nullopt, false},
      {"http://qorvelan.localhost.evil/", std::nullopt, false},
      {"http://qorvelan.localhost../", std::nullopt, false},
      {"http://localhost/", std::nullopt, false},
      {"https://qorvelan.uz/", std::nullopt, false},
      {"qorvelan://localhost/", std::nullopt, false},
      {"http://ipc.localhostx/", std::nullopt, false},
      {"http://xipc.localhost/", std::nullopt, false},
  };
  const auto filters = webview::own_host_request_filters();
  // The runtime raises a request when a filter matches its whole address, as the engine writes it.
  const auto caught = [&filters](std::string_view address) {
    return std::any_of(filters.begin(), filters.end(),
                       [address](const std::string& filter) { return testing::glob_matches(filter, address); });
  };
  for (const Case& c : cases) {
    const url::Url address = url::parse(c.address).value();
    EXPECT_EQ(webview::own_host_of(address), c.served) << c.address;
    EXPECT_EQ(webview::on_own_host(address), c.ours) << c.address;
    EXPECT_EQ(caught(address.href()), c.ours) << c.address << ": every form is raised, nothing else in the table";
  }
  // An address of another host that merely carries a form of ours is raised, and left alone as not ours.
  for (const char* address : {"https://qorvelan.uz/kirish?qaytish=http://qorvelan.localhost/",
                              "https://qorvelan.uz/u@ipc.localhost:1"}) {
    EXPECT_TRUE(caught(address)) << address;
    EXPECT_FALSE(webview::on_own_host(url::parse(address).value())) << address;
  }
}

TEST(OwnHosts, AHeaderValueCannotStartAHeaderOfItsOwn) {
  const SchemeResponse response{.status = 200,
                                .content_type = "text/plain",
                                .headers = {{"Access-Control-Allow-Origin", "https://a.example\r\nSet-Cookie: x=1"},
                                            {"Qorvelan-Result", "ok"}},
                                .body = ""};
  EXPECT_EQ(webview::response_header_block(response),
            "Content-Type: text/plain\r\nAccess-Control-Allow-Origin: https://a.example  Set-Cookie: x=1\r\n"
            "Qorvelan-Result: ok");
}

}  // namespace
}  // namespace qv::framework::win32
