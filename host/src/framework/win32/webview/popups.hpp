#pragma once
// The windows the pages of one browser open (window.open, a link or form with a new-window target),
// hosted by the program rather than by the runtime: the runtime's own popup would load whatever the
// page sends it to without the program ever seeing it. Each popup the window's hook allows gets a web
// view of its own in the browser's environment, in a window of its own, with the window's settings,
// document scripts, hooks and own-host answers; its navigations and its own new windows are judged
// like the window's. A popup that has shown nothing when one of its loads is stopped (the hook handed
// it to the browser) closes, and so does one whose load became a download (the opener then shows the
// runtime's download list). A page that is gone is loaded again once. The runtime waits for the
// program's answer to a request; one that is not ready in time is refused, so the opener's scripts go
// on. All on the loop thread.

#include <chrono>
#include <memory>
#include <vector>

#include "framework/platform.hpp"
#include "framework/window/native_window.hpp"
#include "framework/win32/embedded_view.hpp"
#include "framework/win32/webview/com_ptr.hpp"
#include "framework/win32/webview/view_setup.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"
#include "framework/window/window_options.hpp"
#include "url/url.hpp"

namespace qv::framework::win32::webview {

// The longest the runtime waits for the program's web view for a new window (the opener's scripts wait
// with it); a request not answered by then is refused.
inline constexpr std::chrono::seconds kNewWindowAnswerLimit{10};

class Popups : public std::enable_shared_from_this<Popups> {
 public:
  struct Setup {
    WindowOptions options;  // the opener window's: label, scripts, hooks; its page-process hook is its own
    backend::WindowServices services;
    PopupFrames frames;  // empty: no popup can be shown, and every one is refused
    com::ComPtr<webview2::ICoreWebView2Environment> environment;
    HWND window = nullptr;  // the window whose browser this is: its popups open on its monitor at first
  };

  [[nodiscard]] static std::shared_ptr<Popups> make(Setup setup);
  // Closes every popup still open: they cannot outlive the browser whose environment they live in.
  ~Popups();
  Popups(const Popups&) = delete;
  Popups& operator=(const Popups&) = delete;

  // The hooks for a web view of this browser shown in `opener_window` (the window itself, or one of its
  // popups): the window's, with the new windows they allow shown here.
  [[nodiscard]] ViewHooks view_hooks(HWND opener_window) const;

 private:
  class Popup;
  class PopupView;

  explicit Popups(Setup setup) : setup_(std::move(setup)) {}
  // Inside NewWindowRequested of `opener` for an address the hook allowed: takes the request's deferral
  // and answers it once the popup's web view is ready, or refuses the window when none can be made.
  void host(webview2::ICoreWebView2* opener, HWND opener_window,
            webview2::ICoreWebView2NewWindowRequestedEventArgs* request, const url::Url& address);
  void forget(const Popup* popup);

  Setup setup_;
  std::vector<std::shared_ptr<Popup>> popups_;
};

}  // namespace qv::framework::win32::webview
