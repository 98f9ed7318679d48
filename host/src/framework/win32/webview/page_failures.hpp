#pragma once
// What a window does when its page cannot be shown, in the system web view: the render process
// ended or has not answered for long (ProcessFailed), a top-level load failed (NavigationCompleted; one
// that turned into a download, DownloadStarting, is no failure), or the server's certificate was not
// accepted (ServerCertificateErrorDetected, always cancelled); the window's hooks decide. A shown page that asks for it is tried again at once when the system reports
// the network back. A page the hook supplies is served as
// the failed address's own document through the resource-request path, so the page's base address is
// the failed one and a link to "" loads the service again. All on the loop thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "framework/rules/document_address.hpp"
#include "framework/window/hooks.hpp"
#include "framework/scheme.hpp"
#include "framework/rules/unresponsive_page.hpp"
#include "framework/win32/loop_timer.hpp"
#include "framework/win32/network_list.hpp"
#include "framework/win32/webview/com_ptr.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"
#include "framework/window/window_options.hpp"

namespace qv::framework::win32::webview {

// ---- Pure rules ----------------------------------------------------------------------------------

// What a failed process means for the window.
struct ProcessFailure {
  enum class Effect {
    none,          // the runtime copes by itself (a helper process) or only a child frame is gone
    page_gone,     // the page's render process ended: the window's hook decides
    page_busy,     // the page does not answer now; it counts as gone only once that has lasted
    browser_gone,  // the whole web view is gone; only a new environment could bring it back
  };
  Effect effect = Effect::none;
  WebProcessEnd reason = WebProcessEnd::crashed;
};

[[nodiscard]] ProcessFailure classify_process_failure(webview2::COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                                                      webview2::COREWEBVIEW2_PROCESS_FAILED_REASON reason);

// A resource filter matching exactly `address` (without its fragment): the filter is a pattern in which
// '*' and '?' are wildcards unless a backslash escapes them.
[[nodiscard]] std::wstring exact_address_filter(std::string_view address);

using framework::same_document;  // the rules' tests reach it here

// A page reloaded because it stopped answering that completes no load within this time has a renderer
// still stuck in its script: the renderer is ended. A live renderer completes a reload (even a failed
// one) well within it.
inline constexpr std::chrono::seconds kReloadedBusyPageLimit{5};

// ---- The window's watch ----------------------------------------------------------------------------

class PageFailureWatch : public std::enable_shared_from_this<PageFailureWatch> {
 public:
  using Clock = std::function<UnresponsiveClock::time_point()>;
  using EndRenderer = std::function<void()>;

  // Listens for the web view's process failures, completed loads and certificate errors, and, while a
  // shown page asks for it, for the system's connectivity changes. `options` supplies the hooks and the
  // start address; `clock` (empty: the steady clock) times a page that does not answer;
  // `end_renderer` (empty: nothing) ends the page's renderer when a reload of a busy page brings no load.
  [[nodiscard]] static tl::expected<std::shared_ptr<PageFailureWatch>, std::string> attach(
      const com::ComPtr<webview2::ICoreWebView2>& view, const WindowOptions& options, Clock clock = {},
      EndRenderer end_renderer = {});
  ~PageFailureWatch();
  PageFailureWatch(const PageFailureWatch&) = delete;
  PageFailureWatch& operator=(const PageFailureWatch&) = delete;

  // The built-in page for a request of `uri`, once, while one is waiting for that document.
  [[nodiscard]] std::optional<SchemeResponse> answer(std::string_view uri,
                                                     webview2::COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);

  // Carries out the hook's answer for the page at `address`. While a shown page is still shown, it is
  // tried again every `retry_every`, and when the system reports internet reachability that was absent
  // and holds (if the hook asks for that): by its own retry script, which loads the address only once
  // it answers, or else by one load of the address, after which a failed load asks the hook again.
  void apply(const RecoveryPlan& recovery, const std::string& address);

  // The environment reports the browser's end and the window makes a new browser after it: the
  // process-failure event for that end then says nothing of its own.
  void leave_browser_exit_to_environment() { browser_exit_handled_ = true; }

 private:
  PageFailureWatch(com::ComPtr<webview2::ICoreWebView2> view, std::string start_address,
                    WebProcessGoneHook gone_hook, LoadFailedHook failed_hook, Clock clock, EndRenderer end_renderer);

  tl::expected<void, std::string> listen();
  void watch_certificate_errors();
  void watch_connectivity_soon();
  void on_connectivity(NLM_CONNECTIVITY connectivity);
  void page_gone(WebProcessEnd reason);
  void expect_reload_of_busy_page();
  void on_process_failed(webview2::ICoreWebView2ProcessFailedEventArgs* args);
  void on_navigation_starting(webview2::ICoreWebView2NavigationStartingEventArgs* args);
  void on_navigation_completed(webview2::ICoreWebView2NavigationCompletedEventArgs* args);
  void watch_downloads();
  void on_download_starting(webview2::ICoreWebView2DownloadStartingEventArgs* args);
  void on_certificate_error(webview2::ICoreWebView2ServerCertificateErrorDetectedEventArgs* args);
  void load_failed(LoadFailure failure);
  bool arm(const std::string& address, std::string html);
  void disarm();
  void stop_retries();
  void retry_now();

  com::ComPtr<webview2::ICoreWebView2> view_;
  std::string start_address_;
  WebProcessGoneHook on_web_process_gone_;
  LoadFailedHook on_load_failed_;
  EventRegistrationToken failed_token_{};
  EventRegistrationToken starting_token_{};
  EventRegistrationToken completed_token_{};
  EventRegistrationToken certificate_token_{};
  bool listening_ = false;
  bool browser_exit_handled_ = false;
  com::ComPtr<webview2::ICoreWebView2_14> certificates_;  // null: the runtime cannot report them
  com::ComPtr<webview2::ICoreWebView2_4> downloads_;      // null: the runtime cannot report them
  EventRegistrationToken download_token_{};

  // A top-level load in progress: the address it asked for (the last hop of a redirect), and whether
  // it turned into a download.
  struct Load {
    std::string address;
    bool became_download = false;
  };
  std::map<std::uint64_t, Load> loads_;  // by the load's id
  // The built-in page was served and its own load has not completed yet.
  bool served_page_loading_ = false;

  // The page waiting to be served, and the filter that brings its request to us.
  std::optional<std::string> armed_address_;
  std::string armed_html_;
  std::wstring armed_filter_;

  std::unique_ptr<LoopTimer> retry_timer_;
  // The address a shown page tries again; kept through the try, so a failed try is known as one.
  std::string retry_address_;
  std::string retry_script_;  // the shown page's own try; empty: the address is loaded again
  bool retry_when_online_ = false;
  // While a shown page waits for the network; null otherwise, or when the system cannot report it.
  std::unique_ptr<ConnectivityWatch> connectivity_;
  ReachabilityReturn reachability_;
  std::unique_ptr<LoopTimer> settling_;  // reachability appeared: a try once it has held

  Clock clock_;
  UnresponsivePage unresponsive_;
  EndRenderer end_renderer_;
  std::unique_ptr<LoopTimer> reloaded_busy_page_;  // running from the reload until a load completes
};

}  // namespace qv::framework::win32::webview
