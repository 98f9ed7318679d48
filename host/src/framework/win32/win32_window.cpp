// Win32 top-level window hosting the web view: standard frame, UTF-16 title, per-monitor scaling,
// size limits, created hidden, placed by the framework's centring rule.

#include <windows.h>

#include <algorithm>
#include <utility>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/os_error.hpp"
#include "base/utf.hpp"
#include "framework/platform.hpp"
#include "framework/window/native_window.hpp"
#include "framework/win32/dpi.hpp"
#include "framework/win32/embedded_view.hpp"
#include "framework/win32/foreground.hpp"
#include "framework/win32/monitor_cover.hpp"
#include "framework/win32/placement.hpp"
#include "framework/win32/win32_state.hpp"
#include "framework/win32/webview/browser_failure_dialog.hpp"
#include "framework/win32/window_icon.hpp"

namespace qv::framework::backend {

struct NativeWindow {
  HWND hwnd = nullptr;  // null once the window is destroyed
  SizeLimits limits;
  win32::IconHandle icon;
  std::unique_ptr<win32::EmbeddedView> view;
  bool counted = false;  // part of the loop's open-window count; a page's popup never is
  std::optional<win32::UncoveredWindow> uncovered;  // covering its monitor: how it was before
  std::wstring failure;  // while it has no browser: why, drawn in its place
};

namespace {

constexpr wchar_t kWindowClass[] = L"QorvelanWindow";

// The framework owns every open window until the user closes it, whatever handles exist.
std::vector<std::shared_ptr<NativeWindow>>& open_windows() {
  static std::vector<std::shared_ptr<NativeWindow>> windows;
  return windows;
}

// Messages arrive during CreateWindowExW (WM_GETMINMAXINFO first of all) before the window knows its
// owner; until then the window being created is this one.
thread_local NativeWindow* t_window_being_created = nullptr;

NativeWindow* native_of(HWND hwnd) {
  auto* native = reinterpret_cast<NativeWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (native == nullptr && t_window_being_created != nullptr) {
    native = t_window_being_created;
    native->hwnd = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(native));
  }
  return native;
}

void on_destroyed(HWND hwnd, NativeWindow& native) {
  ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  native.hwnd = nullptr;
  const bool counted = std::exchange(native.counted, false);
  // Keep the record alive until this function is done with it.
  std::shared_ptr<NativeWindow> keep;
  auto& windows = open_windows();
  if (auto it = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.get() == &native; });
      it != windows.end()) {
    keep = std::move(*it);
    windows.erase(it);
  }
  if (counted) window_closed();
}

void fit_view(NativeWindow& native) {
  RECT client{};
  if (native.view && ::GetClientRect(native.hwnd, &client) != FALSE) native.view->fit(client);
}

// The window's own client area, seen only while it has no browser: why, if it says.
void draw_failure(HWND hwnd, HDC dc, const std::wstring& failure) {
  RECT client{};
  ::GetClientRect(hwnd, &client);
  ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_WINDOW));
  if (failure.empty()) return;
  const int margin = ::MulDiv(32, static_cast<int>(win32::dpi_of_window(hwnd)), 96);
  RECT text{client.left + margin, client.top + margin, client.right - margin, client.bottom - margin};
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
  const HGDIOBJ previous = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
  ::DrawTextW(dc, failure.c_str(), static_cast<int>(failure.size()), &text, DT_WORDBREAK | DT_NOPREFIX);
  ::SelectObject(dc, previous);
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  NativeWindow* native = native_of(hwnd);
  if (native == nullptr) return ::DefWindowProcW(hwnd, message, wparam, lparam);

  switch (message) {
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      const win32::TrackLimits track = win32::track_limits(hwnd, native->limits);
      if (track.min) info->ptMinTrackSize = *track.min;
      if (track.max) info->ptMaxTrackSize = *track.max;
      return 0;
    }
    case WM_DPICHANGED: {
      // The system's suggestion keeps the window's logical size on the new monitor.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      ::SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      if (native->view) {
        native->view->set_visible(wparam != SIZE_MINIMIZED);
        if (wparam != SIZE_MINIMIZED) fit_view(*native);
      }
      return 0;
    case WM_MOVE:
      if (native->view) native->view->parent_moved();
      return 0;
    case WM_SETFOCUS:
      if (native->view) native->view->take_focus();
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      if (HDC dc = ::BeginPaint(hwnd, &paint)) {
        draw_failure(hwnd, dc, native->failure);
        ::EndPaint(hwnd, &paint);
      }
      return 0;
    }
    case WM_PRINTCLIENT:
      draw_failure(hwnd, reinterpret_cast<HDC>(wparam), native->failure);
      return 0;
    case WM_DESTROY:
      native->view.reset();  // the web view goes while its parent still exists
      return 0;
    case WM_NCDESTROY:
      on_destroyed(hwnd, *native);
      return ::DefWindowProcW(hwnd, message, wparam, lparam);
    default:
      return ::DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

tl::expected<void, std::string> register_window_class() {
  static bool registered = false;
  if (registered) return {};
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = &window_procedure;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kWindowClass;
  if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return tl::unexpected("cannot register the window class: " + base::last_os_error_text());
  }
  registered = true;
  return {};
}

DWORD window_style(const WindowOptions& options) {
  DWORD style = WS_OVERLAPPEDWINDOW;
  if (!options.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
  return style;
}

void set_icon(NativeWindow& native, const definition::WindowIcon& icon) {
  native.icon = win32::icon_from_rgba(icon);
  if (native.icon.get() == nullptr) return;
  const auto handle = reinterpret_cast<LPARAM>(native.icon.get());
  ::SendMessageW(native.hwnd, WM_SETICON, ICON_BIG, handle);
  ::SendMessageW(native.hwnd, WM_SETICON, ICON_SMALL, handle);
}

// A page's fullscreen element, or a window made fullscreen: the window covers its monitor, and later
// comes back as it was.
void set_covering(NativeWindow& native, bool covering) {
  if (native.hwnd == nullptr || covering == native.uncovered.has_value()) return;
  if (covering) {
    native.uncovered = win32::cover_monitor(native.hwnd);
    return;
  }
  win32::uncover_monitor(native.hwnd, *std::exchange(native.uncovered, std::nullopt));
}

// A window of the program's class, created hidden and not yet holding a view. A page's new window is
// owned by `placement.owner` and opens on the monitor of `placement.opener`.
tl::expected<std::shared_ptr<NativeWindow>, std::string> make_window(const WindowOptions& options,
                                                                     const WindowServices& services,
                                                                     const win32::PopupPlacement& placement = {}) {
  if (auto registered = register_window_class(); !registered) return tl::unexpected(registered.error());

  auto native = std::make_shared<NativeWindow>();
  native->limits = options.limits;
  const DWORD style = window_style(options);
  constexpr DWORD kExStyle = 0;
  const win32::OuterRect outer = win32::popup_outer_rect(placement.opener, options, style, kExStyle)
                                     .value_or(win32::initial_outer_rect(options, style, kExStyle));
  const std::wstring title = base::utf8_to_utf16_lossy(options.title);

  t_window_being_created = native.get();
  HWND hwnd = ::CreateWindowExW(kExStyle, kWindowClass, title.c_str(), style, outer.x, outer.y, outer.width,
                                outer.height, placement.owner, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  t_window_being_created = nullptr;
  if (hwnd == nullptr) return tl::unexpected("cannot create the window: " + base::last_os_error_text());
  native->hwnd = hwnd;
  if (services.context != nullptr) set_icon(*native, services.context->default_window_icon);
  return native;
}

// A page's popup: a window of the program's class that the framework keeps until it is closed, but
// that never keeps the program running (closing the main window ends the program, popups included).
class PopupWindow final : public win32::PopupFrame {
 public:
  explicit PopupWindow(std::shared_ptr<NativeWindow> native) : native_(std::move(native)) {}

  [[nodiscard]] HWND hwnd() const override { return native_->hwnd; }
  void hold(std::unique_ptr<win32::EmbeddedView> view) override {
    native_->view = std::move(view);
    if (native_->hwnd != nullptr) fit_view(*native_);
  }
  void show() override {
    if (native_->hwnd != nullptr) ::ShowWindow(native_->hwnd, SW_SHOW);
  }
  void close() override {
    if (native_->hwnd != nullptr) ::DestroyWindow(native_->hwnd);
  }
  void cover_monitor(bool covering) override { set_covering(*native_, covering); }

 private:
  std::shared_ptr<NativeWindow> native_;
};

// The opener's title and icon; the page's size when it asked for one, else the opener's.
win32::PopupFrames popup_frames(const WindowOptions& opener, const WindowServices& services) {
  const definition::ApplicationContext* context = services.context;
  return [title = opener.title, inner_size = opener.inner_size, context](const win32::PopupPlacement& placement)
             -> tl::expected<std::unique_ptr<win32::PopupFrame>, std::string> {
    WindowOptions options;
    options.title = title;
    options.inner_size = placement.inner_size.value_or(inner_size);
    options.limits.min = win32::kPopupMinimumInnerSize;
    options.visible = false;
    auto native = make_window(options, WindowServices{.context = context}, placement);
    if (!native) return tl::unexpected(native.error());
    open_windows().push_back(*native);
    return std::make_unique<PopupWindow>(std::move(*native));
  };
}

}  // namespace

tl::expected<std::shared_ptr<NativeWindow>, std::string> create_window(const WindowOptions& options,
                                                                        const WindowServices& services) {
  auto made = make_window(options, services);
  if (!made) return tl::unexpected(made.error());
  std::shared_ptr<NativeWindow> native = std::move(*made);
  HWND hwnd = native->hwnd;

  std::weak_ptr<NativeWindow> weak = native;
  win32::ViewHost host{
      .popup_frames = popup_frames(options, services),
      .cover_monitor =
          [weak](bool covering) {
            if (auto alive = weak.lock()) set_covering(*alive, covering);
          },
      .ask_to_try_again =
          [weak, words = options.words.browser_failure](const std::string& reason) {
            // Owned by the window once the user sees it; at start-up it is still hidden.
            auto alive = weak.lock();
            HWND owner = alive && alive->hwnd != nullptr && ::IsWindowVisible(alive->hwnd) != FALSE ? alive->hwnd
                                                                                                   : nullptr;
            return win32::webview::ask_to_try_again(owner, words, reason);
          },
      .show_failure =
          [weak, words = options.words.browser_failure](const std::string& reason) {
            auto alive = weak.lock();
            if (!alive || alive->hwnd == nullptr) return;
            alive->failure = reason.empty() ? std::wstring() : win32::webview::browser_failure_text(words, reason);
            ::InvalidateRect(alive->hwnd, nullptr, TRUE);
          },
  };
  auto view = win32::create_embedded_view(hwnd, options, services, std::move(host));
  if (!view) {
    ::DestroyWindow(hwnd);
    return tl::unexpected(view.error());
  }
  native->view = std::move(*view);
  fit_view(*native);

  open_windows().push_back(native);
  native->counted = true;
  window_opened();

  if (options.fullscreen) set_covering(*native, true);
  if (options.visible) ::ShowWindow(hwnd, SW_SHOW);
  return native;
}

tl::expected<void, std::string> show_window(NativeWindow& native) {
  if (native.hwnd == nullptr) return tl::unexpected(std::string("the window has been closed"));
  ::ShowWindow(native.hwnd, SW_SHOW);
  return {};
}

tl::expected<void, std::string> focus_window(NativeWindow& native) {
  if (native.hwnd == nullptr) return tl::unexpected(std::string("the window has been closed"));
  win32::bring_to_foreground(native.hwnd);
  return {};
}

tl::expected<WindowState, std::string> window_state(NativeWindow& native) {
  if (native.hwnd == nullptr) return tl::unexpected(std::string("the window has been closed"));
  std::wstring title(static_cast<std::size_t>(::GetWindowTextLengthW(native.hwnd)) + 1, L'\0');
  title.resize(static_cast<std::size_t>(::GetWindowTextW(native.hwnd, title.data(), static_cast<int>(title.size()))));
  RECT client{};
  ::GetClientRect(native.hwnd, &client);
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(native.hwnd, GWL_STYLE));
  return WindowState{
      .title = base::utf16_to_utf8_lossy(title),
      .visible = ::IsWindowVisible(native.hwnd) != FALSE,
      .focused = ::GetForegroundWindow() == native.hwnd,
      .resizable = (style & WS_THICKFRAME) != 0,
      .scale = win32::scale_of(win32::dpi_of_window(native.hwnd)),
      .inner_size = {client.right - client.left, client.bottom - client.top},
  };
}

}  // namespace qv::framework::backend
