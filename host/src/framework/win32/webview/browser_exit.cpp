#include "framework/win32/webview/browser_exit.hpp"

#include <utility>

#include "framework/win32/webview/com_handler.hpp"

namespace qv::framework::win32::webview {

using com::ComPtr;
using com::Handler;
using namespace webview2;

AfterBrowserExit after_browser_exit(RecoveryPlan::Action answer, bool stopped_page_browser) {
  switch (answer) {
    case RecoveryPlan::Action::show_page:
      // The hook's page was the answer to the last end already: a browser that cannot even keep that
      // page up would only be started again and again.
      return stopped_page_browser ? AfterBrowserExit::stay_empty : AfterBrowserExit::show_page;
    // The engine has nothing of its own to fall back on once its browser is gone: the page loads again.
    case RecoveryPlan::Action::engine_default:
    case RecoveryPlan::Action::reload:
      break;
  }
  return AfterBrowserExit::load_page;
}

std::optional<BrowserExitWatch> BrowserExitWatch::attach(const ComPtr<ICoreWebView2Environment>& environment,
                                                         std::function<void()> on_exit) {
  auto environment5 = environment.query<ICoreWebView2Environment5>();
  if (!environment5) return std::nullopt;
  auto handler = Handler<ICoreWebView2BrowserProcessExitedEventHandler>::make(
      [on_exit = std::move(on_exit)](ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs*) {
        // A normal end too: while the window still holds its web view, no end is expected.
        on_exit();
        return S_OK;
      });
  EventRegistrationToken token{};
  if (FAILED(environment5->add_BrowserProcessExited(handler.get(), &token))) return std::nullopt;
  return BrowserExitWatch(std::move(environment5), token);
}

BrowserExitWatch::BrowserExitWatch(BrowserExitWatch&& other) noexcept
    : environment_(std::move(other.environment_)), token_(other.token_) {}

BrowserExitWatch& BrowserExitWatch::operator=(BrowserExitWatch&& other) noexcept {
  if (this != &other) {
    if (environment_) environment_->remove_BrowserProcessExited(token_);
    environment_ = std::move(other.environment_);
    token_ = other.token_;
  }
  return *this;
}

BrowserExitWatch::~BrowserExitWatch() {
  if (environment_) environment_->remove_BrowserProcessExited(token_);
}

}  // namespace qv::framework::win32::webview
