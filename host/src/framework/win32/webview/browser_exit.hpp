#pragma once
// The end of a window's browser process. Its web view is gone with it; the window gets a new
// environment and controller on the same data folder with the same options. The window's hook for a
// page whose process ended decides what the new browser shows (the page again, or the stopped page),
// so the crash rule and its lines are the program's own; a browser that was made to show the stopped
// page and ends again within that rule's time is not made again.

#include <functional>
#include <optional>

#include "framework/window/hooks.hpp"
#include "framework/win32/webview/com_ptr.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"

namespace qv::framework::win32::webview {

// ---- Pure rule -----------------------------------------------------------------------------------

enum class AfterBrowserExit {
  load_page,   // a new browser loads the page the old one showed
  show_page,   // a new browser shows the hook's page for that address
  stay_empty,  // no new browser: it keeps ending
};

// `answer`: the hook's action for the ended browser's page; `stopped_page_browser`: the ended browser
// was itself made to show the hook's page.
[[nodiscard]] AfterBrowserExit after_browser_exit(RecoveryPlan::Action answer, bool stopped_page_browser);

// ---- The environment's event -----------------------------------------------------------------------

// Listens for the browser process's end while it lives. `on_exit` runs inside the runtime's event:
// it only queues what follows.
class BrowserExitWatch {
 public:
  // nullopt: the runtime cannot report it (no fifth environment interface) or refused the handler.
  [[nodiscard]] static std::optional<BrowserExitWatch> attach(const com::ComPtr<webview2::ICoreWebView2Environment>& environment,
                                                              std::function<void()> on_exit);
  BrowserExitWatch(BrowserExitWatch&& other) noexcept;
  BrowserExitWatch& operator=(BrowserExitWatch&& other) noexcept;
  BrowserExitWatch(const BrowserExitWatch&) = delete;
  BrowserExitWatch& operator=(const BrowserExitWatch&) = delete;
  ~BrowserExitWatch();

 private:
  BrowserExitWatch(com::ComPtr<webview2::ICoreWebView2Environment5> environment, EventRegistrationToken token)
      : environment_(std::move(environment)), token_(token) {}
  com::ComPtr<webview2::ICoreWebView2Environment5> environment_;
  EventRegistrationToken token_{};
};

}  // namespace qv::framework::win32::webview
