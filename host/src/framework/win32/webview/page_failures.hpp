#pragma once
// What happened to a window's page, in the system web view: the render process ended or has not
// answered for long (ProcessFailed), a top-level load failed (NavigationCompleted; one that turned into a
// download, DownloadStarting, is no failure), or the server's certificate was not accepted
// (ServerCertificateErrorDetected, always cancelled). The window's hooks decide; a page they give is
// shown in the failed page's place by the window's StandInPage. All on the loop thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "framework/rules/document_address.hpp"
#include "framework/window/hooks.hpp"
#include "framework/rules/unresponsive_page.hpp"
#include "framework/win32/loop_timer.hpp"
#include "framework/win32/webview/com_ptr.hpp"
#include "framework/win32/webview/stand_in_page.hpp"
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

using framework::same_document;  // the rules' tests reach it here

// A page reloaded because it stopped answering whose reload commits no document within this time has a
// renderer still stuck in its script: the renderer is ended. A live renderer commits a reload well
// within it; the end of the whole load is no measure (it waits for every picture, and on a slow line a
// healthy reload takes longer), nor is a failed load (the network fails in the browser, whatever the
// renderer does).
inline constexpr std::chrono::seconds kReloadedBusyPageLimit{5};

// A top-level load that ends as aborted before any response may be one that turned into a download,
// and the runtime may report the download after the end of the load: the load counts as failed only
// when no download of its address began within this time.
inline constexpr std::chrono::milliseconds kAbortedLoadWait{2000};

// ---- The window's watch ----------------------------------------------------------------------------

class PageFailureWatch : public std::enable_shared_from_this<PageFailureWatch> {
 public:
  using Clock = std::function<UnresponsiveClock::time_point()>;
  using EndRenderer = std::function<void()>;

  // Listens for the web view's process failures, completed loads and certificate errors. `options`
  // supplies the hooks and the start address; `clock` (empty: the steady clock) times a page that does not answer;
  // `end_renderer` (empty: nothing) ends the page's renderer when a reload of a busy page commits nothing.
  [[nodiscard]] static tl::expected<std::shared_ptr<PageFailureWatch>, std::string> attach(
      const com::ComPtr<webview2::ICoreWebView2>& view, const WindowOptions& options, Clock clock = {},
      EndRenderer end_renderer = {});
  ~PageFailureWatch();
  PageFailureWatch(const PageFailureWatch&) = delete;
  PageFailureWatch& operator=(const PageFailureWatch&) = delete;

  // The page shown in the failed page's place; the page bridge serves it.
  [[nodiscard]] std::weak_ptr<StandInPage> stand_in() const { return stand_in_; }

  // Carries out the hook's plan for the page at `address`: a reload, or a page in its place that tries
  // the address again (a try that loads it and fails asks the hook again).
  void apply(const RecoveryPlan& plan, const std::string& address);

  // The environment reports the browser's end and the window makes a new browser after it: the
  // process-failure event for that end then says nothing of its own.
  void leave_browser_exit_to_environment() { browser_exit_handled_ = true; }

 private:
  PageFailureWatch(com::ComPtr<webview2::ICoreWebView2> view, std::string start_address,
                    WebProcessGoneHook gone_hook, LoadFailedHook failed_hook, Clock clock, EndRenderer end_renderer);

  tl::expected<void, std::string> listen();
  void watch_certificate_errors();
  void page_gone(WebProcessEnd reason);
  void expect_reload_of_busy_page();
  void on_process_failed(webview2::ICoreWebView2ProcessFailedEventArgs* args);
  void on_navigation_starting(webview2::ICoreWebView2NavigationStartingEventArgs* args);
  void on_navigation_completed(webview2::ICoreWebView2NavigationCompletedEventArgs* args);
  void on_content_loading(webview2::ICoreWebView2ContentLoadingEventArgs* args);
  void hold_aborted_load(LoadFailure failure);
  void watch_downloads();
  void on_download_starting(webview2::ICoreWebView2DownloadStartingEventArgs* args);
  void on_certificate_error(webview2::ICoreWebView2ServerCertificateErrorDetectedEventArgs* args);
  void load_failed(LoadFailure failure);

  com::ComPtr<webview2::ICoreWebView2> view_;
  std::string start_address_;
  WebProcessGoneHook on_web_process_gone_;
  LoadFailedHook on_load_failed_;
  EventRegistrationToken failed_token_{};
  EventRegistrationToken starting_token_{};
  EventRegistrationToken completed_token_{};
  EventRegistrationToken content_token_{};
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
  std::shared_ptr<StandInPage> stand_in_;

  Clock clock_;
  UnresponsivePage unresponsive_;
  EndRenderer end_renderer_;
  std::unique_ptr<LoopTimer> reloaded_busy_page_;  // running from the reload until it commits a document

  // A load that ended as aborted without a response, while a download of its address may still be
  // reported: its failure, and the wait for that download.
  struct HeldFailure {
    LoadFailure failure;
    std::unique_ptr<LoopTimer> wait;
  };
  std::optional<HeldFailure> held_;
};

}  // namespace qv::framework::win32::webview
