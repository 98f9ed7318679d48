#include "framework/win32/webview/stand_in_page.hpp"

#include <utility>

#include "base/diagnostics.hpp"
#include "base/os_error.hpp"
#include "base/utf.hpp"
#include "framework/platform.hpp"
#include "framework/rules/document_address.hpp"
#include "framework/win32/webview/com_handler.hpp"
#include "framework/win32/webview/runtime_strings.hpp"

namespace qv::framework::win32::webview {

using com::ComPtr;
using com::Handler;
using namespace webview2;

std::wstring exact_address_filter(std::string_view address) {
  std::string pattern;
  for (const char c : without_fragment(address)) {
    if (c == '*' || c == '?' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return base::utf8_to_utf16_lossy(pattern);
}

std::shared_ptr<StandInPage> StandInPage::make(ComPtr<ICoreWebView2> view) {
  return std::shared_ptr<StandInPage>(new StandInPage(std::move(view)));
}

StandInPage::~StandInPage() {
  stop_tries();  // unregistered from the network's events with the window at the latest
  disarm();
}

void StandInPage::show(const RecoveryPlan& plan, const std::string& address) {
  auto connectivity = std::move(connectivity_);  // kept while the page is shown again: no new registration
  const NetworkReturn network = network_;
  stop_tries();
  if (!arm(address, plan.html)) return;
  if (const HRESULT navigated = view_->Navigate(base::utf8_to_utf16_lossy(address).c_str()); FAILED(navigated)) {
    disarm();
    base::write_line(base::Stream::err, "cannot show the error page for " + std::string(without_fragment(address)) +
                                            ": " + base::os_error_text(navigated));
    return;
  }
  retry_script_ = plan.retry_script;
  if (plan.retry_every && plan.retry_every->count() > 0) {
    std::weak_ptr<StandInPage> weak = weak_from_this();
    retry_timer_ = LoopTimer::start(*plan.retry_every, [weak] {
      if (auto alive = weak.lock()) alive->try_now();
    });
    if (retry_timer_) retry_address_ = address;
  }
  if (plan.retry_when_online) {
    retry_address_ = address;
    retry_when_online_ = true;
    if (connectivity) {
      connectivity_ = std::move(connectivity);
      network_ = network;
    } else {
      watch_connectivity_soon();
    }
  }
}

void StandInPage::end() {
  stop_tries();
  disarm();
}

// The page's own documents only. Where the runtime names request sources, the filter says so: such a
// runtime keeps the first kind of filter for older programs only.
HRESULT StandInPage::filter(bool add, const std::wstring& pattern) {
  if (auto with_sources = view_.query<ICoreWebView2_22>()) {
    return add ? with_sources->AddWebResourceRequestedFilterWithRequestSourceKinds(
                     pattern.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT,
                     COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT)
               : with_sources->RemoveWebResourceRequestedFilterWithRequestSourceKinds(
                     pattern.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT,
                     COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT);
  }
  return add ? view_->AddWebResourceRequestedFilter(pattern.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT)
             : view_->RemoveWebResourceRequestedFilter(pattern.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
}

bool StandInPage::arm(const std::string& address, std::string html) {
  disarm();
  std::wstring filter = exact_address_filter(address);
  if (const HRESULT added = this->filter(true, filter); FAILED(added)) {
    base::write_line(base::Stream::err, "cannot serve the error page for " + std::string(without_fragment(address)) +
                                            ": " + base::os_error_text(added));
    return false;
  }
  armed_address_ = address;
  armed_html_ = std::move(html);
  armed_filter_ = std::move(filter);
  commit_.left();
  return true;
}

void StandInPage::disarm() {
  if (!armed_address_) return;
  (void)filter(false, armed_filter_);
  armed_address_.reset();
  armed_html_.clear();
  armed_filter_.clear();
}

bool StandInPage::waiting_for(std::string_view address) const {
  return armed_address_ && same_document(address, *armed_address_);
}

std::optional<SchemeResponse> StandInPage::answer(std::string_view uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  if (!armed_address_ || context != COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT ||
      !same_document(uri, *armed_address_)) {
    return std::nullopt;
  }
  SchemeResponse page{.status = 200,
                      .content_type = "text/html; charset=utf-8",
                      .headers = {{"Cache-Control", "no-store"}},
                      .body = std::move(armed_html_)};
  // Once: the page's own retry button and any reload ask the network again.
  disarm();
  served_page_loading_ = true;
  commit_.served();
  return page;
}

void StandInPage::load_ended(bool success) {
  loading_ = false;
  commit_.load_ended(success);
  if (!success) served_page_loading_ = false;
}

void StandInPage::page_loaded(std::string_view address) {
  if (std::exchange(served_page_loading_, false) && same_document(address, retry_address_)) return;
  commit_.left();
  stop_tries();
}

void StandInPage::stop_tries() {
  retry_timer_.reset();
  settling_.reset();
  retry_address_.clear();
  retry_script_.clear();
  retry_when_online_ = false;
  connectivity_.reset();  // unregistered as soon as no page waits for the network
}

void StandInPage::try_now() {
  const std::string shown = page_address(view_.get());
  switch (next_try({.retry_address = retry_address_,
                    .page_address = shown,
                    .has_script = !retry_script_.empty(),
                    .page_committed = commit_.committed(),
                    .loading = loading_})) {
    case RetryStep::stop:
      stop_tries();
      return;
    case RetryStep::wait:
      return;
    case RetryStep::run_script: {
      // The page asks its address and loads it only once it answers; a try that fails leaves the page
      // shown, with its timer still running.
      auto discard = Handler<ICoreWebView2ExecuteScriptCompletedHandler>::make([](HRESULT, LPCWSTR) { return S_OK; });
      view_->ExecuteScript(base::utf8_to_utf16_lossy(retry_script_).c_str(), discard.get());
      return;
    }
    case RetryStep::load:
      break;
  }
  // One try per page shown: a try that fails shows the page again, with its own next try.
  retry_timer_.reset();
  disarm();  // the try goes to the network, not to the page still waiting to be served
  served_page_loading_ = false;
  view_->Navigate(base::utf8_to_utf16_lossy(retry_address_).c_str());
}

// Only while a page that asks for it is shown: nothing of it on the way to the first page. Made once the
// runtime's event that showed the page is over: the system's manager is not to be started inside it.
void StandInPage::watch_connectivity_soon() {
  std::weak_ptr<StandInPage> weak = weak_from_this();
  after_event([weak] {
    auto self = weak.lock();
    if (!self || !self->retry_when_online_ || self->connectivity_) return;
    self->connectivity_ = ConnectivityWatch::start([weak](NLM_CONNECTIVITY connectivity) {
      if (auto alive = weak.lock()) alive->on_connectivity(connectivity);
    });
    if (self->connectivity_) self->network_ = NetworkReturn(self->connectivity_->reaching_at_start().value_or(false));
  });
}

void StandInPage::on_connectivity(NLM_CONNECTIVITY connectivity) {
  if (!retry_when_online_ || retry_address_.empty()) return;
  if (!network_.report(reaches_internet(connectivity))) {
    if (!network_.reaching()) settling_.reset();  // gone again before it settled
    return;
  }
  std::weak_ptr<StandInPage> weak = weak_from_this();
  settling_ = LoopTimer::start(kNetworkSettle, [weak] {
    auto self = weak.lock();
    if (!self) return;
    auto settled = std::move(self->settling_);  // once
    if (self->network_.reaching()) self->try_now();
  });
}

}  // namespace qv::framework::win32::webview
