#pragma once
// The seam between a Win32 window and the web view it hosts. The shipped program links the system
// web view (webview/web_view.cpp); a test executable may define create_embedded_view itself, and the
// linker then never pulls the real one out of the library.

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "framework/platform.hpp"
#include "framework/window/native_window.hpp"
#include "framework/window/geometry.hpp"
#include "framework/window/window_options.hpp"

namespace qv::framework::win32 {

// All calls on the loop thread. Destroying it closes the web view; the parent window still exists then.
class EmbeddedView {
 public:
  EmbeddedView() = default;
  EmbeddedView(const EmbeddedView&) = delete;
  EmbeddedView& operator=(const EmbeddedView&) = delete;
  virtual ~EmbeddedView() = default;

  // The parent's client area, after every size change.
  virtual void fit(const RECT& client_area) = 0;
  // The parent moved on the screen (the web view places its pop-ups relative to it).
  virtual void parent_moved() = 0;
  // Hidden while the parent is minimised.
  virtual void set_visible(bool visible) = 0;
  // The parent got the keyboard focus; the page should have it.
  virtual void take_focus() = 0;
};

// A top-level window of the program's own for a window its page opened, made hidden by the host window
// of the page's web view. Destroying this handle leaves the window open. All calls on the loop thread.
class PopupFrame {
 public:
  PopupFrame() = default;
  PopupFrame(const PopupFrame&) = delete;
  PopupFrame& operator=(const PopupFrame&) = delete;
  virtual ~PopupFrame() = default;

  // Null once the window is gone.
  [[nodiscard]] virtual HWND hwnd() const = 0;
  // From now on the window owns `view`, fits it to its client area and destroys it with itself.
  virtual void hold(std::unique_ptr<EmbeddedView> view) = 0;
  virtual void show() = 0;
  // Destroys the window, and the view it holds, at once.
  virtual void close() = 0;
  // As ViewHost::cover_monitor, for this window.
  virtual void cover_monitor(bool covering) = 0;
};

// What the page asked for the new window: its client size in logical pixels, when it named one; and
// where it belongs: on the monitor of the window whose page asked (`opener`), owned by the window of the
// browser (`owner`), so it never goes behind it. Either may be null when not known.
struct PopupPlacement {
  std::optional<LogicalSize> inner_size;
  HWND opener = nullptr;
  HWND owner = nullptr;
};

// No page makes a window too small to read or to close.
inline constexpr LogicalSize kPopupMinimumInnerSize{200, 100};

// Makes the window for a page's new window; an error text when none can be made.
using PopupFrames = std::function<tl::expected<std::unique_ptr<PopupFrame>, std::string>(const PopupPlacement&)>;

// What the window hosting a web view does for it. Called on the loop thread, never inside one of the
// runtime's events.
struct ViewHost {
  // Makes the window for a new window of the page; unset: the page's new windows are refused.
  PopupFrames popup_frames;
  // The page shows an element fullscreen (true) or no longer does (false): the window covers its
  // monitor without a frame, then comes back to its earlier size, position and state. Unset: ignored.
  std::function<void(bool covering)> cover_monitor;
  // The window's browser cannot be made, for `reason` (every try at start-up failed, or one made after
  // the last ended failed or keeps ending): asks the user; true to try again. Unset: never tried again.
  std::function<bool(const std::string& reason)> ask_to_try_again;
  // While the window has no browser, why, to be shown in its place; empty once it has one again.
  std::function<void(const std::string& reason)> show_failure;
};

// Creates the web view in `parent` (which may still be hidden), applies the options' scripts and
// hooks and starts loading the options' address. Returns once the web view exists; an error when it
// cannot be created (the text says why). May show the runtime-missing dialog first.
[[nodiscard]] tl::expected<std::unique_ptr<EmbeddedView>, std::string> create_embedded_view(
    HWND parent, const WindowOptions& options, const backend::WindowServices& services, ViewHost host);

}  // namespace qv::framework::win32
