#pragma once
// The seam between a Win32 window and the web view it hosts. The shipped program links the system
// web view (webview/web_view.cpp); a test executable may define create_embedded_view itself, and the
// linker then never pulls the real one out of the library.

#include <windows.h>

#include <memory>
#include <string>

#include <tl/expected.hpp>

#include "framework/backend.hpp"
#include "framework/window_options.hpp"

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

// Creates the web view in `parent` (which may still be hidden), applies the options' scripts and
// hooks and starts loading the options' address. Returns once the web view exists; an error when it
// cannot be created (the text says why). May show the runtime-missing dialog first.
[[nodiscard]] tl::expected<std::unique_ptr<EmbeddedView>, std::string> create_embedded_view(
    HWND parent, const WindowOptions& options, const backend::WindowServices& services);

}  // namespace qv::framework::win32
