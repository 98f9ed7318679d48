#include "framework/win32/webview/page_failures.hpp"

#include <utility>

#include "base/diagnostics.hpp"
#include "base/os_error.hpp"
#include "base/utf.hpp"
#include "framework/platform.hpp"
#include "framework/win32/webview/com_handler.hpp"
#include "framework/win32/webview/runtime_strings.hpp"
#include "framework/win32/webview/web_error_status.hpp"

namespace qv::framework::win32::webview {

namespace {

using com::ComPtr;
using com::Handler;
using namespace webview2;

// Top-level loads in progress at once: more than a window ever has.
constexpr std::size_t kLoadsFollowed = 16;

}  // namespace

ProcessFailure classify_process_failure(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                                        COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
  const WebProcessEnd end = reason == COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY
                                ? WebProcessEnd::exceeded_memory_limit
                                : WebProcessEnd::crashed;
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      return {.effect = ProcessFailure::Effect::browser_gone, .reason = end};
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      return {.effect = ProcessFailure::Effect::page_gone, .reason = end};
    // Raised again every few seconds while the page's script keeps it busy; the page may come back.
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      return {.effect = ProcessFailure::Effect::page_busy, .reason = WebProcessEnd::unresponsive};
    // A child frame's process: the page itself goes on. Helper processes are started again by the
    // runtime itself.
    case COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED:
      break;
  }
  return {.effect = ProcessFailure::Effect::none, .reason = end};
}

// ---- The watch -----------------------------------------------------------------------------------

PageFailureWatch::PageFailureWatch(ComPtr<ICoreWebView2> view, std::string start_address,
                                     WebProcessGoneHook gone_hook, LoadFailedHook failed_hook, Clock clock,
                                     EndRenderer end_renderer)
    : view_(std::move(view)),
      start_address_(std::move(start_address)),
      on_web_process_gone_(std::move(gone_hook)),
      on_load_failed_(std::move(failed_hook)),
      stand_in_(StandInPage::make(view_)),
      clock_(clock ? std::move(clock) : Clock(&UnresponsiveClock::now)),
      end_renderer_(std::move(end_renderer)) {}

tl::expected<std::shared_ptr<PageFailureWatch>, std::string> PageFailureWatch::attach(
    const ComPtr<ICoreWebView2>& view, const WindowOptions& options, Clock clock, EndRenderer end_renderer) {
  std::shared_ptr<PageFailureWatch> watch(new PageFailureWatch(view, std::string(options.address.href()),
                                                                 options.on_web_process_gone, options.on_load_failed,
                                                                 std::move(clock), std::move(end_renderer)));
  if (auto listening = watch->listen(); !listening) return tl::unexpected(listening.error());
  watch->watch_certificate_errors();
  watch->watch_downloads();
  return watch;
}

// The handlers live as long as the web view; they must not keep the watch (which holds the view).
tl::expected<void, std::string> PageFailureWatch::listen() {
  std::weak_ptr<PageFailureWatch> weak = weak_from_this();
  auto failed = Handler<ICoreWebView2ProcessFailedEventHandler>::make(
      [weak](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
        if (auto alive = weak.lock(); alive && args != nullptr) alive->on_process_failed(args);
        return S_OK;
      });
  auto starting = Handler<ICoreWebView2NavigationStartingEventHandler>::make(
      [weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        if (auto alive = weak.lock(); alive && args != nullptr) alive->on_navigation_starting(args);
        return S_OK;
      });
  auto completed = Handler<ICoreWebView2NavigationCompletedEventHandler>::make(
      [weak](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
        if (auto alive = weak.lock(); alive && args != nullptr) alive->on_navigation_completed(args);
        return S_OK;
      });
  auto content = Handler<ICoreWebView2ContentLoadingEventHandler>::make(
      [weak](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs* args) {
        if (auto alive = weak.lock(); alive && args != nullptr) alive->on_content_loading(args);
        return S_OK;
      });
  if (const HRESULT added = view_->add_ProcessFailed(failed.get(), &failed_token_); FAILED(added)) {
    return tl::unexpected("cannot watch the web view's processes: " + base::os_error_text(added));
  }
  listening_ = true;
  if (const HRESULT added = view_->add_NavigationStarting(starting.get(), &starting_token_); FAILED(added)) {
    return tl::unexpected("cannot watch the web view's loads: " + base::os_error_text(added));
  }
  if (const HRESULT added = view_->add_NavigationCompleted(completed.get(), &completed_token_); FAILED(added)) {
    view_->remove_NavigationStarting(starting_token_);
    return tl::unexpected("cannot watch the web view's loads: " + base::os_error_text(added));
  }
  if (const HRESULT added = view_->add_ContentLoading(content.get(), &content_token_); FAILED(added)) {
    view_->remove_NavigationStarting(starting_token_);
    view_->remove_NavigationCompleted(completed_token_);
    return tl::unexpected("cannot watch the web view's documents: " + base::os_error_text(added));
  }
  return {};
}

void PageFailureWatch::watch_certificate_errors() {
  certificates_ = view_.query<ICoreWebView2_14>();
  if (!certificates_) {
    // Without the event the runtime's own default stays, which never accepts such a certificate.
    static bool said = false;
    if (!std::exchange(said, true)) {
      base::write_line(base::Stream::err,
                       "This WebView2 Runtime cannot report certificate errors to the program; its own error page "
                       "shows them");
    }
    return;
  }
  std::weak_ptr<PageFailureWatch> weak = weak_from_this();
  auto handler = Handler<ICoreWebView2ServerCertificateErrorDetectedEventHandler>::make(
      [weak](ICoreWebView2*, ICoreWebView2ServerCertificateErrorDetectedEventArgs* args) {
        if (args == nullptr) return S_OK;
        // Refused even when the window is gone: a certificate is never let through.
        args->put_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL);
        if (auto alive = weak.lock()) alive->on_certificate_error(args);
        return S_OK;
      });
  if (const HRESULT added = certificates_->add_ServerCertificateErrorDetected(handler.get(), &certificate_token_);
      FAILED(added)) {
    certificates_ = {};
    base::write_line(base::Stream::err,
                     "cannot watch certificate errors: " + base::os_error_text(added) + "; the runtime's own error "
                     "page shows them");
  }
}

// A download leaves the page as it is; without the event (an older runtime) a load that became one
// still counts as aborted.
void PageFailureWatch::watch_downloads() {
  downloads_ = view_.query<ICoreWebView2_4>();
  if (!downloads_) return;
  std::weak_ptr<PageFailureWatch> weak = weak_from_this();
  auto handler = Handler<ICoreWebView2DownloadStartingEventHandler>::make(
      [weak](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
        // The runtime's own download bar and folder stay: nothing here changes the download.
        if (auto alive = weak.lock(); alive && args != nullptr) alive->on_download_starting(args);
        return S_OK;
      });
  if (FAILED(downloads_->add_DownloadStarting(handler.get(), &download_token_))) downloads_ = {};
}

void PageFailureWatch::on_download_starting(ICoreWebView2DownloadStartingEventArgs* args) {
  ComPtr<ICoreWebView2DownloadOperation> download;
  LPWSTR uri = nullptr;
  if (FAILED(args->get_DownloadOperation(download.put())) || !download || FAILED(download->get_Uri(&uri))) return;
  const std::string address = take_string(uri);
  // Before the end of its load, or after it: either way no failure.
  for (auto& [id, load] : loads_) {
    if (same_document(load.address, address)) load.became_download = true;
  }
  if (held_ && same_document(held_->failure.address, address)) held_.reset();
}

void PageFailureWatch::hold_aborted_load(LoadFailure failure) {
  std::weak_ptr<PageFailureWatch> weak = weak_from_this();
  held_ = HeldFailure{.failure = std::move(failure), .wait = nullptr};
  held_->wait = LoopTimer::start(kAbortedLoadWait, [weak] {
    auto self = weak.lock();
    if (!self || !self->held_) return;
    LoadFailure aborted = std::move(self->held_->failure);
    self->held_.reset();  // the timer too, from inside its own work
    self->load_failed(std::move(aborted));
  });
  if (!held_->wait) {
    LoadFailure now = std::move(held_->failure);
    held_.reset();
    load_failed(std::move(now));
  }
}

PageFailureWatch::~PageFailureWatch() {
  stand_in_->end();  // its tries end with the view
  held_.reset();
  if (downloads_) downloads_->remove_DownloadStarting(download_token_);
  if (certificates_) certificates_->remove_ServerCertificateErrorDetected(certificate_token_);
  if (!listening_) return;
  view_->remove_ProcessFailed(failed_token_);
  view_->remove_NavigationStarting(starting_token_);
  view_->remove_NavigationCompleted(completed_token_);
  view_->remove_ContentLoading(content_token_);
}

void PageFailureWatch::on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
  UINT64 id = 0;
  LPWSTR uri = nullptr;
  if (FAILED(args->get_NavigationId(&id)) || FAILED(args->get_Uri(&uri))) return;
  loads_[id] = {.address = take_string(uri), .became_download = false};  // a redirect's hop keeps the id
  held_.reset();  // the learner went on: the page no longer waits on the aborted load
  stand_in_->load_started();
  // A load whose completion never came (replaced before it began) must not stay forever; the ids grow.
  if (loads_.size() > kLoadsFollowed) loads_.erase(loads_.begin());
}

void PageFailureWatch::on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
  UINT64 id = 0;
  Load load;
  if (SUCCEEDED(args->get_NavigationId(&id))) {
    if (const auto found = loads_.find(id); found != loads_.end()) {
      load = std::move(found->second);
      loads_.erase(found);
    }
  }
  std::string address = std::move(load.address);
  if (address.empty()) address = page_address(view_.get());
  BOOL success = FALSE;
  const bool told = SUCCEEDED(args->get_IsSuccess(&success));
  stand_in_->load_ended(told && success != FALSE);
  if (!told) return;
  if (success != FALSE) {
    unresponsive_.answered();     // a page that loaded works
    reloaded_busy_page_.reset();  // and committed, even if the runtime tells of the commit later
  }
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  if (!success && FAILED(args->get_WebErrorStatus(&status))) status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  // The response's status comes with the second arguments interface, which an older runtime lacks.
  std::optional<int> http_status;
  const auto first = ComPtr<ICoreWebView2NavigationCompletedEventArgs>::retain(args);
  if (auto second = first.query<ICoreWebView2NavigationCompletedEventArgs2>()) {
    int code = 0;
    if (SUCCEEDED(second->get_HttpStatusCode(&code))) http_status = code;
  }
  const auto kind = failed_load_kind(success != FALSE, status, http_status, load.became_download);
  if (!kind) {
    if (success == FALSE) return;  // the server's own answer: the tries go on while the page is shown
    stand_in_->page_loaded(address);
    return;
  }
  LoadFailure failure{.kind = *kind,
                      .address = address,
                      .description = std::string(web_error_meaning(status).text),
                      .page_shown = false};
  // Without the download event (an older runtime) nothing would ever say so: such a load fails at once.
  if (downloads_ && may_become_download(status, http_status)) {
    hold_aborted_load(std::move(failure));
    return;
  }
  load_failed(std::move(failure));
}

// A new document proves the renderer alive: a reload of a busy page that commits needs no end.
void PageFailureWatch::on_content_loading(ICoreWebView2ContentLoadingEventArgs* args) {
  BOOL error_page = FALSE;
  if (FAILED(args->get_IsErrorPage(&error_page))) error_page = FALSE;
  unresponsive_.answered();
  reloaded_busy_page_.reset();
  stand_in_->document_started(error_page != FALSE);
}

void PageFailureWatch::on_certificate_error(ICoreWebView2ServerCertificateErrorDetectedEventArgs* args) {
  LPWSTR uri = nullptr;
  if (FAILED(args->get_RequestUri(&uri))) return;
  const std::string address = take_string(uri);
  // Only a top-level load in progress is the window's failure; a sub-resource's is the page's.
  bool top_level = false;
  for (const auto& [id, loading] : loads_) top_level = top_level || same_document(loading.address, address);
  if (!top_level) return;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID;
  if (FAILED(args->get_ErrorStatus(&status))) status = COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID;
  const WebErrorMeaning meaning = web_error_meaning(status);
  load_failed({.kind = LoadFailureKind::tls,
               .address = address,
               .description = meaning.kind == LoadFailureKind::tls ? std::string(meaning.text)
                                                                    : "the server's certificate was not accepted",
               .page_shown = false});
}

void PageFailureWatch::load_failed(LoadFailure failure) {
  if (!on_load_failed_ || failure.address.empty()) return;
  // Already on its way for this document (a certificate error reported twice), or the built-in page's
  // own load failed: asking again would only load it again, without end.
  if (stand_in_->waiting_for(failure.address)) return;
  failure.page_shown = stand_in_->trying();
  const std::string address = failure.address;
  apply(on_load_failed_(failure), address);
}

void PageFailureWatch::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
  if (FAILED(args->get_ProcessFailedKind(&kind))) return;
  // The reason comes with the second arguments interface, which an older runtime lacks.
  COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
  const auto first = ComPtr<ICoreWebView2ProcessFailedEventArgs>::retain(args);
  if (auto detailed = first.query<ICoreWebView2ProcessFailedEventArgs2>()) {
    if (FAILED(detailed->get_Reason(&reason))) reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
  }
  const ProcessFailure failure = classify_process_failure(kind, reason);
  switch (failure.effect) {
    case ProcessFailure::Effect::none:
      return;
    case ProcessFailure::Effect::page_busy:
      if (unresponsive_.report(clock_())) page_gone(failure.reason);
      return;
    case ProcessFailure::Effect::browser_gone:
      stand_in_->end();
      reloaded_busy_page_.reset();
      held_.reset();
      if (!browser_exit_handled_) {
        base::write_line(base::Stream::err,
                         "The web view's browser process ended; the window stays empty until the program is "
                         "started again");
      }
      return;
    case ProcessFailure::Effect::page_gone:
      unresponsive_.answered();  // the next page process starts with a clean record
      reloaded_busy_page_.reset();
      page_gone(failure.reason);
      return;
  }
}

void PageFailureWatch::page_gone(WebProcessEnd reason) {
  if (!on_web_process_gone_) return;
  std::string address = page_address(view_.get());
  if (address.empty()) address = start_address_;
  const RecoveryPlan recovery = on_web_process_gone_(WebProcessGone{.reason = reason, .address = address});
  apply(recovery, address);
  if (reason == WebProcessEnd::unresponsive && recovery.action == RecoveryPlan::Action::reload) {
    expect_reload_of_busy_page();
  }
}

// A renderer stuck in a script may not even take the reload; then nothing but its end brings the page
// back, through the crash path.
void PageFailureWatch::expect_reload_of_busy_page() {
  if (!end_renderer_) return;
  std::weak_ptr<PageFailureWatch> weak = weak_from_this();
  reloaded_busy_page_ = LoopTimer::start(kReloadedBusyPageLimit, [weak] {
    auto self = weak.lock();
    if (!self) return;
    auto once = std::move(self->reloaded_busy_page_);
    self->end_renderer_();
  });
}

void PageFailureWatch::apply(const RecoveryPlan& plan, const std::string& address) {
  switch (plan.action) {
    case RecoveryPlan::Action::engine_default:
      return;
    case RecoveryPlan::Action::reload:
      stand_in_->end();  // the reload is for the network
      view_->Reload();
      return;
    case RecoveryPlan::Action::show_page:
      stand_in_->show(plan, address);
      return;
  }
}

}  // namespace qv::framework::win32::webview
