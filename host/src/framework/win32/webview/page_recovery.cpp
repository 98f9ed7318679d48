/*
 * Decides what happens to a window's page when one of the web view's processes fails. A failure
 * event is classified; if the page is gone, the window's hook gets its address and chooses the
 * engine's default, a reload, or HTML to show. For HTML, the watch registers a request filter,
 * navigates to the failed address again, and answer() hands over the HTML when that document is
 * requested, so the page keeps its own address. The armed page and the retry timer are shared
 * state, and a reload or a new page ends both before it starts.
 */
#include "framework/win32/webview/page_recovery.hpp"

#include <utility>

#include "base/diagnostics.hpp"
#include "base/os_error.hpp"
#include "base/utf.hpp"
#include "framework/win32/webview/com_handler.hpp"
#include "framework/win32/webview/runtime_strings.hpp"

namespace qv::framework::win32::webview {

namespace {

using com::ComPtr;
using com::Handler;
using namespace webview2;

// Without a '#', find() gives npos and substr() keeps the whole text; "page#top" gives "page". The
// result points into the argument, so it must not outlive it.
std::string_view without_fragment(std::string_view address) { return address.substr(0, address.find('#')); }

}  // namespace

ProcessFailure classify_process_failure(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                                        COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
  // Only running out of memory is told apart; any other reason, including the fallback used when
  // none can be read, counts as a crash.
  const WebProcessEnd end = reason == COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY
                                ? WebProcessEnd::exceeded_memory_limit
                                : WebProcessEnd::crashed;
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      return {.effect = ProcessFailure::Effect::browser_gone, .reason = end};
    // A hung page counts as gone: the window cannot show it any more either way.
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      return {.effect = ProcessFailure::Effect::page_gone, .reason = end};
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
  // Also reached by a kind the switch does not list, so a value added by a newer runtime leaves
  // the page alone.
  return {.effect = ProcessFailure::Effect::none, .reason = end};
}

// The filter syntax reads '*' and '?' as wildcards and '\' as the escape, so each gets a '\' in
// front: "a?b=*" becomes "a\?b=\*". Unescaped, the filter would also match other addresses.
std::wstring exact_address_filter(std::string_view address) {
  std::string pattern;
  for (const char c : without_fragment(address)) {
    if (c == '*' || c == '?' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return base::utf8_to_utf16_lossy(pattern);
}

// Apart from the fragment the comparison is byte for byte: "page#a" and "page#b" are the same
// document, "page" and "page/" are not.
bool same_document(std::string_view a, std::string_view b) { return without_fragment(a) == without_fragment(b); }

// ---- The watch -----------------------------------------------------------------------------------

PageRecoveryWatch::PageRecoveryWatch(ComPtr<ICoreWebView2> view, std::string start_address,
                                     WebProcessGoneHook gone_hook)
    : view_(std::move(view)), start_address_(std::move(start_address)), on_web_process_gone_(std::move(gone_hook)) {}

tl::expected<std::shared_ptr<PageRecoveryWatch>, std::string> PageRecoveryWatch::attach(
    const ComPtr<ICoreWebView2>& view, const WindowOptions& options) {
  std::shared_ptr<PageRecoveryWatch> watch(
      new PageRecoveryWatch(view, std::string(options.address.href()), options.on_web_process_gone));
  // The handler lives as long as the web view; it must not keep the watch (which holds the view).
  std::weak_ptr<PageRecoveryWatch> weak = watch;
  auto handler = Handler<ICoreWebView2ProcessFailedEventHandler>::make(
      [weak](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
        // The locked pointer also keeps the watch alive until the call returns, even if the hook
        // drops the last other reference.
        if (auto alive = weak.lock(); alive && args != nullptr) alive->on_process_failed(args);
        return S_OK;
      });
  if (const HRESULT added = view->add_ProcessFailed(handler.get(), &watch->failed_token_); FAILED(added)) {
    return tl::unexpected("cannot watch the web view's processes: " + base::os_error_text(added));
  }
  // Set only once the registration succeeded, because the destructor uses it to decide whether
  // there is a token to remove.
  watch->listening_ = true;
  return watch;
}

// Removing the filter and the handler both go through view_, which is still held while this body
// runs.
PageRecoveryWatch::~PageRecoveryWatch() {
  stop_retries();
  disarm();
  if (listening_) view_->remove_ProcessFailed(failed_token_);
}

void PageRecoveryWatch::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
  if (FAILED(args->get_ProcessFailedKind(&kind))) return;
  // The reason comes with the second arguments interface, which an older runtime lacks.
  COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
  const auto first = ComPtr<ICoreWebView2ProcessFailedEventArgs>::retain(args);
  if (auto detailed = first.query<ICoreWebView2ProcessFailedEventArgs2>()) {
    // A failed call may have left anything in the variable, so the fallback is set again.
    if (FAILED(detailed->get_Reason(&reason))) reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
  }
  const ProcessFailure failure = classify_process_failure(kind, reason);
  switch (failure.effect) {
    case ProcessFailure::Effect::none:
      return;
    case ProcessFailure::Effect::browser_gone:
      // A pending retry would only navigate a view that has no browser behind it.
      stop_retries();
      base::write_line(base::Stream::err,
                       "The web view's browser process ended; the window stays empty until the program is started "
                       "again");
      return;
    case ProcessFailure::Effect::page_gone:
      break;
  }
  if (!on_web_process_gone_) return;
  std::string address = page_address(view_.get());
  // The view may report no address; the window's start address then stands in, since the hook is
  // told one and apply() navigates to it.
  if (address.empty()) address = start_address_;
  apply(on_web_process_gone_(WebProcessGone{.reason = failure.reason, .address = address}), address);
}

void PageRecoveryWatch::apply(const PageRecovery& recovery, const std::string& address) {
  switch (recovery.action) {
    // Leaves an armed page and a running retry as they are.
    case PageRecovery::Action::engine_default:
      return;
    case PageRecovery::Action::reload:
      stop_retries();
      disarm();  // the reload is for the network
      view_->Reload();
      return;
    case PageRecovery::Action::show_page:
      break;
  }
  stop_retries();
  // The filter has to be in place before Navigate(), or the document request could go to the
  // network without answer() being asked.
  if (!arm(address, recovery.html)) return;
  // If the navigation does not start, the page must not stay armed: a later visit to the same
  // address would be given the old error page.
  if (const HRESULT navigated = view_->Navigate(base::utf8_to_utf16_lossy(address).c_str()); FAILED(navigated)) {
    disarm();
    base::write_line(base::Stream::err, "cannot show the error page for " + std::string(without_fragment(address)) +
                                            ": " + base::os_error_text(navigated));
    return;
  }
  // No interval, or one of zero or less, means the page is shown without a retry.
  if (recovery.retry_every && recovery.retry_every->count() > 0) {
    std::weak_ptr<PageRecoveryWatch> weak = weak_from_this();
    retry_timer_ = LoopTimer::start(*recovery.retry_every, [weak] {
      if (auto alive = weak.lock()) alive->retry_now();
    });
    if (retry_timer_) retry_address_ = address;
  }
}

// At most one page is armed, so the previous one goes first. The fields are written only after the
// filter was added; a set armed_address_ therefore means that a filter is registered, which
// disarm() relies on.
bool PageRecoveryWatch::arm(const std::string& address, std::string html) {
  disarm();
  std::wstring filter = exact_address_filter(address);
  if (const HRESULT added =
          view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
      FAILED(added)) {
    base::write_line(base::Stream::err, "cannot serve the error page for " + std::string(without_fragment(address)) +
                                            ": " + base::os_error_text(added));
    return false;
  }
  armed_address_ = address;
  armed_html_ = std::move(html);
  // Kept because removal has to name the same filter text and context as the registration.
  armed_filter_ = std::move(filter);
  return true;
}

// Does nothing when no page is armed, so callers need not check first.
void PageRecoveryWatch::disarm() {
  if (!armed_address_) return;
  view_->RemoveWebResourceRequestedFilter(armed_filter_.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
  armed_address_.reset();
  armed_html_.clear();
  armed_filter_.clear();
}

// An empty result means the request is not for the armed page. Only document requests match, so an
// image or script at the same address does not use the page up.
std::optional<SchemeResponse> PageRecoveryWatch::answer(std::string_view uri,
                                                        COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  if (!armed_address_ || context != COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT ||
      !same_document(uri, *armed_address_)) {
    return std::nullopt;
  }
  // The HTML is moved out before disarm() clears it. "no-store" keeps the engine from caching the
  // error page under the real address and showing it in place of the service's own page later.
  SchemeResponse page{.status = 200,
                      .content_type = "text/html; charset=utf-8",
                      .headers = {{"Cache-Control", "no-store"}},
                      .body = std::move(armed_html_)};
  // Once: the page's own retry button and any reload ask the network again.
  disarm();
  return page;
}

void PageRecoveryWatch::stop_retries() {
  retry_timer_.reset();
  retry_address_.clear();
}

void PageRecoveryWatch::retry_now() {
  // Taking the address out and dropping the timer ends the retry whichever way this returns;
  // another one is started only by apply().
  const std::string address = std::exchange(retry_address_, {});
  // One try per page shown: without the load's outcome the window cannot tell a page of the service
  // from the engine's own error page, and must not keep reloading the service once it is back.
  retry_timer_.reset();
  // A page the user went on to is left alone.
  if (address.empty() || !same_document(page_address(view_.get()), address)) return;
  disarm();  // the try goes to the network, not to the page still waiting to be served
  view_->Navigate(base::utf8_to_utf16_lossy(address).c_str());
}

}  // namespace qv::framework::win32::webview
