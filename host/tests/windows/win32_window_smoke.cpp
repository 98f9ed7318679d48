// Test executable: the real start-up and Win32 window, with the web view replaced by a stand-in and a
// probe thread that reports what the window looks like from inside Windows, then closes it.
// Never part of the shipped program: defining create_embedded_view here keeps the real web view out.
//
// Output on standard output, one line each:
//   stub-web-view {"address": ..., "scripts": N, "taskbar_identity": {"value", "status"}}   as the window
//                 is built; the identity as the system reads it back (value null when status is an error)
//   probe {...}            geometry, title and styles of the window as created and shown
//   probe {"fullscreen": {"before", "covered", "after"}}  when QV_SMOKE_FULLSCREEN is "normal" or
//                 "maximized": the window so, covering its monitor for a page's fullscreen element, back
//   probe {"failure": {"before", "drawn", "cleared"}}  when QV_SMOKE_FAILURE is set: how many pixels of
//                 the client area differ from its background, told it has no browser (with a reason),
//                 and when told it has one again
//   probe {"popup": {...}}  when QV_SMOKE_POPUP is set: the window made for a page's popup (500 x 420
//                 logical), as shown; the main window is closed with the popup still open
//   probe {"smallest_client": ...}   after the test's signal: the client area when made tiny
// The probe closes the window with WM_CLOSE once it has reported (and, when QV_SMOKE_CLOSE_SIGNAL names
// a file, once that file exists); the process then ends by itself.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/command_line.hpp"
#include "base/diagnostics.hpp"
#include "base/utf.hpp"
#include "definition/bundle_type.hpp"
#include "framework/platform.hpp"
#include "framework/window/native_window.hpp"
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
HWND g_window = nullptr;  // the window the frames are for: its page opens the popup
std::atomic<HWND> g_popup{nullptr};
// What the window does for a page's fullscreen element (loop thread).
std::function<void(bool)> g_cover_monitor;
// What it draws in its place while it has no browser (loop thread).
std::function<void(const std::string&)> g_show_failure;

// On the loop thread: a window as a page's popup would get, 500 x 420 logical.
void open_popup() {
  if (!g_popup_frames) return;
  auto frame = g_popup_frames({.inner_size = LogicalSize{500, 420}, .opener = g_window, .owner = g_window});
  if (!frame) {
    base::write_to_stream(base::Stream::out, "popup-error " + nlohmann::json(frame.error()).dump() + "\n");
    return;
  }
  (*frame)->hold(std::make_unique<StandInView>());
  (*frame)->show();
  g_popup = (*frame)->hwnd();
}

}  // namespace

tl::expected<std::unique_ptr<EmbeddedView>, std::string> create_embedded_view(HWND parent, const WindowOptions& options,
                                                                              const backend::WindowServices&,
                                                                              ViewHost host) {
  g_popup_frames = std::move(host.popup_frames);
  g_window = parent;
  g_cover_monitor = std::move(host.cover_monitor);
  g_show_failure = std::move(host.show_failure);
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
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  ::GetWindowPlacement(window, &placement);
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
      {"caption", (style & WS_CAPTION) == WS_CAPTION},
      {"maximized", ::IsZoomed(window) != FALSE},
      {"normal_position", rect_json(placement.rcNormalPosition)},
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

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

bool has_caption(HWND window) {
  return (static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE)) & WS_CAPTION) == WS_CAPTION;
}

// When QV_SMOKE_FULLSCREEN is "normal" or "maximized": the window in that state, then covering its
// monitor for a page's fullscreen element, then back.
std::optional<nlohmann::json> fullscreen_round(HWND window) {
  wchar_t state[16] = {};
  if (::GetEnvironmentVariableW(L"QV_SMOKE_FULLSCREEN", state, 16) == 0) return std::nullopt;
  if (std::wstring(state) == L"maximized") {
    ::ShowWindow(window, SW_MAXIMIZE);
    if (!wait_for([window] { return ::IsZoomed(window) != FALSE; }, 10s)) return nlohmann::json{{"error", "not maximized"}};
  }
  nlohmann::json round = {{"before", describe(window)}};
  const auto cover = [](bool covering) {
    return qv::framework::backend::post_to_loop([covering] { qv::framework::win32::g_cover_monitor(covering); });
  };
  if (!cover(true) || !wait_for([window] { return !has_caption(window); }, 10s)) {
    return nlohmann::json{{"error", "never covered"}};
  }
  round["covered"] = describe(window);
  // Back as it was: read at the moment it is.
  nlohmann::json after;
  const nlohmann::json before = round["before"];
  const nlohmann::json covered = round["covered"]["outer"];
  if (!cover(false) || !wait_for([window, &before, &covered, &after] {
        after = describe(window);
        return after["caption"] == before["caption"] && after["outer"] != covered;
      }, 10s)) {
    return nlohmann::json{{"error", "never came back"}, {"after", after}};
  }
  round["after"] = after;
  return round;
}

// How many pixels of the client area, as the window draws it, are not the background colour.
int drawn_pixels(HWND window) {
  RECT client{};
  ::GetClientRect(window, &client);
  const int width = client.right;
  const int height = client.bottom;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
  const HGDIOBJ previous = ::SelectObject(memory, bitmap);
  ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
  ::SelectObject(memory, previous);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  const COLORREF background = ::GetSysColor(COLOR_WINDOW);
  const DWORD plain = (GetRValue(background) << 16) | (GetGValue(background) << 8) | GetBValue(background);
  int drawn = 0;
  for (const DWORD pixel : pixels) drawn += (pixel & 0xFFFFFF) != plain ? 1 : 0;
  return drawn;
}

// When QV_SMOKE_FAILURE is set: the window told it has no browser, then that it has one again.
std::optional<nlohmann::json> failure_round(HWND window) {
  wchar_t asked[8] = {};
  if (::GetEnvironmentVariableW(L"QV_SMOKE_FAILURE", asked, 8) == 0) return std::nullopt;
  const auto show = [](std::string reason) {
    return qv::framework::backend::post_to_loop([reason = std::move(reason)] { qv::framework::win32::g_show_failure(reason); });
  };
  nlohmann::json round = {{"before", drawn_pixels(window)}};
  if (!show("cannot create the web view environment: Access denied. (os error -2147024891)")) return std::nullopt;
  std::this_thread::sleep_for(500ms);
  round["drawn"] = drawn_pixels(window);
  if (!show("")) return std::nullopt;
  std::this_thread::sleep_for(500ms);
  round["cleared"] = drawn_pixels(window);
  return round;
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
  if (const auto round = fullscreen_round(window)) report({{"fullscreen", *round}});
  if (const auto round = failure_round(window)) report({{"failure", *round}});
  if (popup_shown(30s)) {
    HWND popup = qv::framework::win32::g_popup;
    nlohmann::json described = describe(popup);
    described["owned_by_window"] = ::GetWindow(popup, GW_OWNER) == window;
    RECT opener{};
    ::GetWindowRect(window, &opener);
    described["opener"] = rect_json(opener);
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
