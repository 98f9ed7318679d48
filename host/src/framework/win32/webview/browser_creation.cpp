#include "framework/win32/webview/browser_creation.hpp"

#include <utility>

#include "framework/win32/webview/com_handler.hpp"
#include "framework/win32/webview/creation_retry.hpp"
#include "framework/win32/webview/hresult_text.hpp"

namespace qv::framework::win32::webview {

namespace {

using com::ComPtr;
using com::Handler;
using namespace webview2;

constexpr char kEnvironmentFailed[] = "cannot create the web view environment: ";
constexpr char kControllerFailed[] = "cannot create the web view: ";

}  // namespace

std::shared_ptr<BrowserCreation> BrowserCreation::start(BrowserRequest request, CreationDone done) {
  std::shared_ptr<BrowserCreation> creation(new BrowserCreation(std::move(request), std::move(done)));
  // From the loop, so a failure that comes at once does not reach the caller before start returns.
  creation->later([creation = creation.get()] { creation->attempt(); }, std::chrono::milliseconds(0));
  return creation;
}

// Runs `work` once from the loop; the timer belongs to the creation, so nothing runs after it is gone.
void BrowserCreation::later(std::function<void()> work, std::chrono::milliseconds after) {
  auto once = [this, work = std::move(work)] {
    auto ending = std::move(timer_);  // one run only; the timer ends when this work returns
    work();
  };
  timer_ = LoopTimer::start(after, once);
  if (!timer_) once();  // no timer to be had: carry on now rather than never
}

void BrowserCreation::attempt() {
  ++attempts_;
  environment_ = {};
  const auto options = make_environment_options(request_.settings);
  std::weak_ptr<BrowserCreation> weak = weak_from_this();
  auto handler = Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::make(
      [weak](HRESULT result, ICoreWebView2Environment* environment) {
        if (auto alive = weak.lock()) alive->environment_created(result, environment);
        return S_OK;
      });
  const Runtime& runtime = *request_.runtime;
  const HRESULT started =
      runtime.create_with_loader != nullptr
          ? runtime.create_with_loader(nullptr, request_.data_folder.c_str(), options.get(), handler.get())
          : runtime.create_with_client(true, RuntimeKind::installed, request_.data_folder.c_str(), options.get(),
                                       handler.get());
  if (FAILED(started)) failed(started, kEnvironmentFailed);
}

void BrowserCreation::environment_created(HRESULT result, ICoreWebView2Environment* environment) {
  if (FAILED(result) || environment == nullptr) {
    failed(FAILED(result) ? result : E_UNEXPECTED, kEnvironmentFailed);
    return;
  }
  environment_ = ComPtr<ICoreWebView2Environment>::retain(environment);
  std::weak_ptr<BrowserCreation> weak = weak_from_this();
  auto handler = Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::make(
      [weak](HRESULT created, ICoreWebView2Controller* controller) {
        if (auto alive = weak.lock()) alive->controller_created(created, controller);
        return S_OK;
      });
  if (const HRESULT started = environment_->CreateCoreWebView2Controller(request_.parent, handler.get());
      FAILED(started)) {
    failed(started, kControllerFailed);
  }
}

void BrowserCreation::controller_created(HRESULT result, ICoreWebView2Controller* controller) {
  if (FAILED(result) || controller == nullptr) {
    failed(FAILED(result) ? result : E_UNEXPECTED, kControllerFailed);
    return;
  }
  finish(CreatedBrowser{.environment = std::move(environment_),
                        .controller = ComPtr<ICoreWebView2Controller>::retain(controller)});
}

void BrowserCreation::failed(HRESULT failure, const std::string& what) {
  environment_ = {};
  switch (after_creation_failure(failure, attempts_)) {
    case AfterCreationFailure::try_again:
      later([this] { attempt(); }, kCreationRetryPause);
      return;
    case AfterCreationFailure::runtime_missing:
      finish(tl::unexpected(CreationFailure{.runtime_missing = true, .text = what + hresult_text(failure)}));
      return;
    case AfterCreationFailure::give_up:
      break;
  }
  finish(tl::unexpected(CreationFailure{.runtime_missing = false, .text = what + hresult_text(failure)}));
}

// Outside the runtime's callback that brought the result: whatever `done` starts may wait or open
// windows.
void BrowserCreation::finish(tl::expected<CreatedBrowser, CreationFailure> result) {
  later(
      [this, result = std::move(result)]() mutable {
        auto keep = shared_from_this();  // `done` may drop the owner's reference
        if (auto done = std::exchange(done_, {})) done(std::move(result));
      },
      std::chrono::milliseconds(0));
}

}  // namespace qv::framework::win32::webview
