// Test executable: the real start-up and Win32 window, with the web view replaced by a stand-in and a
// probe thread that reports what the window looks like from inside Windows, then closes it.
// Never part of the shipped program: defining create_embedded_view here keeps the real web view out.
//
// Output on standard output, one line each:
//   stub-web-view {"address": ..., "scripts": N, "taskbar_identity": {"value", "status"}}   as the window
//                 is built; the identity as the system reads it back (value null when status is an error)
//   probe {...}            geometry, title and styles of the window as created and shown
//   probe {"popup": {...}}  when QV_SMOKE_POPUP is set: the window made for a page's popup (500 x 420
//                 logical), as shown; the main window is closed with the popup still open
//   probe {"smallest_client": ...}   after the test's signal: the client area when made tiny
// The probe closes the window with WM_CLOSE once it has reported (and, when QV_SMOKE_CLOSE_SIGNAL names
// a file, once that file exists); the process then ends by itself.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/command_line.hpp"
#include "base/diagnostics.hpp"
#include "base/utf.hpp"
#include "definition/bundle_type.hpp"
#include "framework/backend.hpp"
#include "framework/win32/embedded_view.hpp"
#include "framework/win32/taskbar_identity.hpp"
#include "shell/startup.hpp"

namespace qv::framework::win32 {

namespace {

class StandInView final : public EmbeddedView {
 public:
  void fit(const RECT&) override {}
  void parent_moved() override {}
  void set_visible(bool) override {}
  void take_focus() override {}
};

// What the window was given for its pages' windows (loop thread), and the one made on the probe's
// request.
PopupFrames g_popup_frames;
std::atomic<HWND> g_popup{nullptr};

// On the loop thread: a window as a page's popup would get, 500 x 420 logical.
void open_popup() {
  if (!g_popup_frames) return;
  auto frame = g_popup_frames({.inner_size = LogicalSize{500, 420}});
  if (!frame) {
    base::write_to_stream(base::Stream::out, "popup-error " + nlohmann::json(frame.error()).dump() + "\n");
    return;
  }
  (*frame)->hold(std::make_unique<StandInView>());
  (*frame)->show();
  g_popup = (*frame)->hwnd();
}

}  // namespace

tl::expected<std::unique_ptr<EmbeddedView>, std::string> create_embedded_view(HWND, const WindowOptions& options,
                                                                              const backend::WindowServices&,
                                                                              PopupFrames popup_frames) {
  g_popup_frames = std::move(popup_frames);
  const auto identity = taskbar_identity();
  const nlohmann::json report = {{"address", std::string(options.address.href())},
                                 {"scripts", options.init_scripts.size()},
                                 {"taskbar_identity",
                                  {{"value", identity ? nlohmann::json(*identity) : nlohmann::json()},
                                   {"status", identity ? S_OK : identity.error()}}}};
  base::write_to_stream(base::Stream::out, "stub-web-view " + report.dump() + "\n");
  return std::make_unique<StandInView>();
}

}  // namespace qv::framework::win32

namespace {

using namespace std::chrono_literals;

constexpr wchar_t kWindowClass[] = L"QorvelanWindow";

nlohmann::json rect_json(const RECT& r) {
  return {{"x", r.left}, {"y", r.top}, {"width", r.right - r.left}, {"height", r.bottom - r.top}};
}

HWND wait_for_window(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (HWND window = ::FindWindowW(kWindowClass, nullptr)) return window;
    std::this_thread::sleep_for(20ms);
  }
  return nullptr;
}

bool wait_until_visible(HWND window, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::IsWindowVisible(window) != FALSE) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// Waits until the loop has run work queued now, from this thread: the step that runs on the loop when the
// window appears (the setup step) has then ended, with everything it does at once.
bool wait_for_loop_turn(std::chrono::milliseconds limit) {
  auto turn = std::make_shared<std::promise<void>>();
  std::future<void> reached = turn->get_future();
  if (!qv::framework::backend::post_to_loop([turn] { turn->set_value(); })) return false;
  return reached.wait_for(limit) == std::future_status::ready;
}

nlohmann::json describe(HWND window) {
  wchar_t title[256] = {};
  ::GetWindowTextW(window, title, 256);
  RECT outer{};
  RECT client{};
  ::GetWindowRect(window, &outer);
  ::GetClientRect(window, &client);
  POINT client_origin{0, 0};
  ::ClientToScreen(window, &client_origin);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
  RECT frame{0, 0, 0, 0};
  ::AdjustWindowRectExForDpi(&frame, style, FALSE, 0, ::GetDpiForWindow(window));
  return {
      {"title", qv::base::utf16_to_utf8_lossy(title)},
      {"visible", ::IsWindowVisible(window) != FALSE},
      {"outer", rect_json(outer)},
      {"client", {{"x", client_origin.x}, {"y", client_origin.y}, {"width", client.right}, {"height", client.bottom}}},
      {"work_area", rect_json(monitor.rcWork)},
      {"monitor", rect_json(monitor.rcMonitor)},
      {"dpi", ::GetDpiForWindow(window)},
      {"frame", {{"left", -frame.left}, {"top", -frame.top}, {"right", frame.right}, {"bottom", frame.bottom}}},
      {"thick_frame", (style & WS_THICKFRAME) != 0},
      {"maximize_box", (style & WS_MAXIMIZEBOX) != 0},
      {"minimize_box", (style & WS_MINIMIZEBOX) != 0},
      {"has_icon", ::SendMessageW(window, WM_GETICON, ICON_BIG, 0) != 0},
  };
}

// The smallest client area the window accepts when asked for a tiny one.
nlohmann::json smallest_client(HWND window) {
  ::SetWindowPos(window, nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{};
  ::GetClientRect(window, &client);
  return {{"width", client.right}, {"height", client.bottom}};
}

// The test may look at the window from outside first: it creates the file named by
// QV_SMOKE_CLOSE_SIGNAL when it is done.
void wait_for_close_signal() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"QV_SMOKE_CLOSE_SIGNAL", path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
}

// When the test asks for one, a popup is opened from the loop; true once it is on screen.
bool popup_shown(std::chrono::milliseconds limit) {
  wchar_t asked[8] = {};
  if (::GetEnvironmentVariableW(L"QV_SMOKE_POPUP", asked, 8) == 0) return false;
  if (!qv::framework::backend::post_to_loop(&qv::framework::win32::open_popup)) return false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    HWND popup = qv::framework::win32::g_popup;
    if (popup != nullptr && ::IsWindowVisible(popup) != FALSE) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

void report(const nlohmann::json& line) {
  qv::base::write_to_stream(qv::base::Stream::out, "probe " + line.dump() + "\n");
}

void probe(bool autostart) {
  HWND window = wait_for_window(30s);
  if (window == nullptr) {
    report({{"error", "no window appeared"}});
    return;
  }
  nlohmann::json line;
  if (autostart) {
    // The window must stay hidden after the setup step, where an immediate start shows it: the first turn
    // comes after the step, the second after whatever work the step queued.
    const bool setup_ended = wait_for_loop_turn(30s) && wait_for_loop_turn(30s);
    line = describe(window);
    line["setup_ended"] = setup_ended;
  } else {
    const bool shown = wait_until_visible(window, 30s);
    line = describe(window);
    line["shown"] = shown;
    line["foreground"] = ::GetForegroundWindow() == window;
  }
  const auto marker = qv::definition::read_bundle_marker(qv::definition::executable_bundle_marker());
  line["bundle_type"] = marker ? nlohmann::json(qv::definition::bundle_type_name(*marker)) : nlohmann::json();
  report(line);
  if (popup_shown(30s)) {
    HWND popup = qv::framework::win32::g_popup;
    nlohmann::json described = describe(popup);
    described["owner"] = ::GetWindow(popup, GW_OWNER) != nullptr;
    report({{"popup", described}});
  }
  wait_for_close_signal();
  if (!autostart) report({{"smallest_client", smallest_client(window)}});
  ::PostMessageW(window, WM_CLOSE, 0, 0);
}

}  // namespace

int main() {
  bool autostart = false;
  for (const std::string& argument : qv::base::process_arguments()) autostart = autostart || argument == "--autostart";
  std::thread(probe, autostart).detach();
  qv::shell::run_application();
}
