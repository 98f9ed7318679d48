// Win32 event loop: the loop thread's set-up, queued work from other threads (posted to a hidden
// message-only window, so it runs in the order queued), and the process end when the last window
// has closed.

#include <windows.h>

#include <ole2.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>

#include "base/diagnostics.hpp"
#include "base/os_error.hpp"
#include "framework/platform.hpp"
#include "framework/win32/dpi.hpp"
#include "framework/win32/taskbar_identity.hpp"
#include "framework/win32/win32_state.hpp"

namespace qv::framework::backend {

namespace {

constexpr wchar_t kLoopWindowClass[] = L"QorvelanLoopWindow";
constexpr UINT kRunQueuedWork = WM_APP + 1;

std::atomic<DWORD> g_loop_thread{0};
std::atomic<bool> g_loop_accepts_work{false};
std::atomic<HWND> g_loop_window{nullptr};
std::size_t g_open_windows = 0;  // loop thread only

void run_queued(LPARAM lparam) {
  std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lparam));
  // Nothing may unwind through the window procedure into the system's code.
  try {
    (*work)();
  } catch (const std::exception& error) {
    base::write_line(base::Stream::err, std::string("queued work failed: ") + error.what());
  } catch (...) {
    base::write_line(base::Stream::err, "queued work failed");
  }
}

LRESULT CALLBACK loop_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunQueuedWork) {
    run_queued(lparam);
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

tl::expected<void, std::string> initialise(std::string_view identifier) {
  // Before any window exists: the awareness decides the units of every size that follows, and the
  // taskbar reads the identity when the first window appears.
  win32::become_per_monitor_dpi_aware();
  // Without it the program only shows as a taskbar button of its own, apart from a pinned shortcut.
  if (auto identity = win32::set_taskbar_identity(identifier); !identity) {
    base::write_line(base::Stream::err, identity.error());
  }

  // The web view and drag and drop need a single-threaded apartment on the loop thread.
  if (const HRESULT result = ::OleInitialize(nullptr); FAILED(result)) {
    return tl::unexpected("cannot initialise COM on the loop thread: " + base::os_error_text(result));
  }

  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &loop_window_procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = kLoopWindowClass;
  if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return tl::unexpected("cannot register the loop's window class: " + base::last_os_error_text());
  }
  HWND loop_window =
      ::CreateWindowExW(0, kLoopWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  if (loop_window == nullptr) {
    return tl::unexpected("cannot create the loop's message window: " + base::last_os_error_text());
  }
  g_loop_window = loop_window;
  g_loop_thread = ::GetCurrentThreadId();
  g_loop_accepts_work = true;
  return {};
}

bool on_loop_thread() { return ::GetCurrentThreadId() == g_loop_thread.load(); }

bool post_to_loop(std::function<void()> work) {
  if (!g_loop_accepts_work) return false;
  auto owned = std::make_unique<std::function<void()>>(std::move(work));
  // Always queued, even on the loop thread; posted messages of one thread's queue keep their order.
  if (::PostMessageW(g_loop_window, kRunQueuedWork, 0, reinterpret_cast<LPARAM>(owned.get())) == FALSE) {
    return false;
  }
  owned.release();  // the loop window's procedure owns it now
  return true;
}

void run_loop(std::function<void()> on_ready) {
  if (!post_to_loop(std::move(on_ready))) {
    base::write_line(base::Stream::err, "the event loop cannot take work");
    std::exit(101);
  }
  MSG message{};
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  g_loop_accepts_work = false;
  std::exit(0);
}

void window_opened() { ++g_open_windows; }

void window_closed() {
  if (g_open_windows > 0 && --g_open_windows == 0) ::PostQuitMessage(0);
}

}  // namespace qv::framework::backend
