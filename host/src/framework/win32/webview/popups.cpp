#include "framework/win32/webview/popups.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "base/diagnostics.hpp"
#include "framework/platform.hpp"
#include "framework/rules/address_judgement.hpp"
#include "framework/rules/document_address.hpp"
#include "framework/rules/popup_page.hpp"
#include "framework/win32/loop_timer.hpp"
#include "framework/win32/webview/com_handler.hpp"
#include "framework/win32/webview/hresult_text.hpp"
#include "framework/win32/webview/page_bridge.hpp"
#include "framework/win32/webview/page_failures.hpp"
#include "framework/win32/webview/renderer_processes.hpp"
#include "framework/win32/webview/runtime_strings.hpp"

namespace qv::framework::win32::webview {

namespace {

using com::ComPtr;
using com::Handler;
using namespace webview2;

// The size the page asked for in window.open's features, in CSS pixels, if any; the window opens on
// the monitor of the window whose page asked, owned by the browser's window.
PopupPlacement placement_of(ICoreWebView2NewWindowRequestedEventArgs* request, HWND opener_window, HWND owner) {
  PopupPlacement placement{.inner_size = std::nullopt, .opener = opener_window, .owner = owner};
  ComPtr<ICoreWebView2WindowFeatures> features;
  if (FAILED(request->get_WindowFeatures(features.put())) || !features) return placement;
  BOOL has_size = FALSE;
  UINT32 width = 0;
  UINT32 height = 0;
  if (FAILED(features->get_HasSize(&has_size)) || has_size == FALSE || FAILED(features->get_Width(&width)) ||
      FAILED(features->get_Height(&height))) {
    return placement;
  }
  placement.inner_size = LogicalSize{static_cast<double>(width), static_cast<double>(height)};
  return placement;
}

// The empty page a window starts with shows nothing of its own.
bool shows_something(std::string_view address) { return !address.empty() && address != "about:blank"; }

void say_refused(const url::Url& address, const std::string& why) {
  base::write_line(base::Stream::err, "cannot open a window for " + std::string(address.href()) + ": " + why);
}

}  // namespace

// One popup, from the page's request until its window closes.
class Popups::Popup : public std::enable_shared_from_this<Popup> {
 public:
  Popup(std::weak_ptr<Popups> owner, url::Url address, ComPtr<ICoreWebView2> opener,
        ComPtr<ICoreWebView2NewWindowRequestedEventArgs> request, ComPtr<ICoreWebView2Deferral> deferral,
        std::unique_ptr<PopupFrame> frame)
      : owner_(std::move(owner)),
        address_(std::move(address)),
        opener_(std::move(opener)),
        request_(std::move(request)),
        deferral_(std::move(deferral)),
        frame_(std::move(frame)) {}

  void create_view(const ComPtr<ICoreWebView2Environment>& environment);
  // The runtime holds the opener's scripts until the request is answered: not longer than the limit.
  void limit_the_wait();
  void close();
  // The window is being destroyed (the user closed it): the web view goes with it.
  void frame_gone() {
    frame_alive_ = false;
    close();
  }

  [[nodiscard]] ICoreWebView2Controller* controller() const { return controller_.get(); }

 private:
  void view_created(HRESULT result, ICoreWebView2Controller* controller);
  tl::expected<void, std::string> watch_view();
  void scripts_added(tl::expected<void, std::string> added);
  void refuse(const std::string& why);
  void answer_request();
  void navigation_stopped();
  tl::expected<void, std::string> watch_downloads();
  void download_started();

  std::weak_ptr<Popups> owner_;
  url::Url address_;
  ComPtr<ICoreWebView2> opener_;  // the web view whose page asked for the window
  ComPtr<ICoreWebView2NewWindowRequestedEventArgs> request_;
  ComPtr<ICoreWebView2Deferral> deferral_;  // null once the request is answered
  std::unique_ptr<PopupFrame> frame_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  std::shared_ptr<PageFailureWatch> recovery_;
  std::unique_ptr<LoopTimer> answer_limit_;  // running until the request is answered
  PopupPageGone page_gone_;
  bool hosted_ = false;       // the runtime was given the popup's web view
  bool shown_ = false;        // a document of the popup began to show
  bool closed_ = false;
  bool frame_alive_ = true;
};

// The popup's web view as its window sees it.
class Popups::PopupView final : public EmbeddedView {
 public:
  explicit PopupView(std::weak_ptr<Popup> popup) : popup_(std::move(popup)) {}
  ~PopupView() override {
    if (auto popup = popup_.lock()) popup->frame_gone();
  }

  void fit(const RECT& client_area) override {
    if (auto* controller = current()) controller->put_Bounds(client_area);
  }
  void parent_moved() override {
    if (auto* controller = current()) controller->NotifyParentWindowPositionChanged();
  }
  void set_visible(bool visible) override {
    if (auto* controller = current()) controller->put_IsVisible(visible ? TRUE : FALSE);
  }
  void take_focus() override {
    if (auto* controller = current()) controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }

 private:
  [[nodiscard]] ICoreWebView2Controller* current() const {
    auto popup = popup_.lock();
    return popup ? popup->controller() : nullptr;
  }
  std::weak_ptr<Popup> popup_;
};

void Popups::Popup::create_view(const ComPtr<ICoreWebView2Environment>& environment) {
  environment_ = environment;
  std::weak_ptr<Popup> weak = weak_from_this();
  auto handler = Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::make(
      [weak](HRESULT result, ICoreWebView2Controller* controller) {
        if (auto self = weak.lock()) {
          self->view_created(result, controller);
        } else if (controller != nullptr) {
          controller->Close();  // the popup was closed while its web view was on its way
        }
        return S_OK;
      });
  if (!environment_) {
    refuse("the browser has no environment");
    return;
  }
  if (const HRESULT started = environment_->CreateCoreWebView2Controller(frame_->hwnd(), handler.get());
      FAILED(started)) {
    refuse("cannot create its web view: " + hresult_text(started));
  }
}

void Popups::Popup::view_created(HRESULT result, ICoreWebView2Controller* controller) {
  if (closed_) {
    if (controller != nullptr) controller->Close();
    return;
  }
  if (FAILED(result) || controller == nullptr) {
    refuse("cannot create its web view: " + hresult_text(FAILED(result) ? result : E_UNEXPECTED));
    return;
  }
  controller_ = ComPtr<ICoreWebView2Controller>::retain(controller);
  if (const HRESULT got = controller_->get_CoreWebView2(view_.put()); FAILED(got) || !view_) {
    refuse("cannot reach its web view: " + hresult_text(FAILED(got) ? got : E_UNEXPECTED));
    return;
  }
  RECT client{};
  if (::GetClientRect(frame_->hwnd(), &client) != FALSE) controller_->put_Bounds(client);
  // Settings and document scripts only reach the popup's first document when they are in place before
  // the runtime is given the view.
  apply_window_settings(view_);
  if (auto watched = watch_view(); !watched) {
    refuse(watched.error());
    return;
  }
  auto owner = owner_.lock();
  if (!owner) {
    refuse("its window has closed");
    return;
  }
  std::vector<InitScript> scripts{page_bridge_script(owner->setup_.options, owner->setup_.services)};
  scripts.insert(scripts.end(), owner->setup_.options.init_scripts.begin(), owner->setup_.options.init_scripts.end());
  std::weak_ptr<Popup> weak = weak_from_this();
  add_document_scripts(view_, scripts, [weak](tl::expected<void, std::string> added) {
    if (auto self = weak.lock()) self->scripts_added(std::move(added));
  });
}

// The window's hooks; whether a document has shown; the page's own window.close(); its fullscreen element.
tl::expected<void, std::string> Popups::Popup::watch_view() {
  auto owner = owner_.lock();
  if (!owner) return tl::unexpected(std::string("its window has closed"));
  std::weak_ptr<Popup> weak = weak_from_this();
  ViewHooks hooks = owner->view_hooks(frame_->hwnd());
  hooks.navigation_stopped = [weak] {
    if (auto self = weak.lock()) self->navigation_stopped();
  };
  // The document its page made itself (judged when the window was asked for) loads as it is; where the
  // page sends the window after it is judged like any navigation.
  if (made_by_opener(address_)) {
    hooks.on_navigation = [made = std::string(address_.href()), judge = std::move(hooks.on_navigation)](
                              const PageRequest& request) {
      if (request.address.href() == made) return true;
      return judge ? judge(request) : true;
    };
  }
  if (auto attached = attach_view_hooks(view_, std::make_shared<const ViewHooks>(std::move(hooks))); !attached) {
    return attached;
  }
  EventRegistrationToken token{};
  auto loading = Handler<ICoreWebView2ContentLoadingEventHandler>::make(
      [weak](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs*) {
        auto self = weak.lock();
        if (self && sender != nullptr && shows_something(page_address(sender))) self->shown_ = true;
        return S_OK;
      });
  if (const HRESULT added = view_->add_ContentLoading(loading.get(), &token); FAILED(added)) {
    return tl::unexpected("cannot follow its documents: " + hresult_text(added));
  }
  auto closing = Handler<ICoreWebView2WindowCloseRequestedEventHandler>::make([weak](ICoreWebView2*, IUnknown*) {
    // Not inside the runtime's event: closing destroys the view that raised it.
    after_event([weak] {
      if (auto self = weak.lock()) self->close();
    });
    return S_OK;
  });
  if (const HRESULT added = view_->add_WindowCloseRequested(closing.get(), &token); FAILED(added)) {
    return tl::unexpected("cannot follow its closing: " + hresult_text(added));
  }
  return attach_fullscreen_watch(view_, [weak](bool covering) {
    if (auto self = weak.lock(); self && !self->closed_) self->frame_->cover_monitor(covering);
  });
}

void Popups::Popup::scripts_added(tl::expected<void, std::string> added) {
  if (closed_) return;
  if (!added) {
    refuse(added.error());
    return;
  }
  if (const HRESULT given = request_->put_NewWindow(view_.get()); FAILED(given)) {
    refuse("the web view did not take its window: " + hresult_text(given));
    return;
  }
  hosted_ = true;
  // Handled as well: left unhandled, the runtime may open a window of its own besides the one given.
  request_->put_Handled(TRUE);
  auto owner = owner_.lock();
  if (!owner) {
    close();
    return;
  }
  // The resource filters of the program's own hosts take effect only once the view is the new window.
  WindowOptions options = owner->setup_.options;
  options.address = address_;
  // The window's crash rule counts the window's own page only; a popup's page is loaded again once.
  std::weak_ptr<Popup> weak = weak_from_this();
  options.on_web_process_gone = [weak](const WebProcessGone& gone) {
    auto self = weak.lock();
    return self ? self->page_gone_.decide(gone) : RecoveryPlan{};
  };
  auto recovery = PageFailureWatch::attach(
      view_, options, owner->setup_.services.clock,
      [environment = environment_, view = view_] { end_main_frame_renderer(environment, view); });
  // Workers' requests reach the window's own view; this one is handed its documents' only.
  auto bridged = recovery ? attach_page_bridge(environment_, view_, options, owner->setup_.services,
                                               (*recovery)->stand_in(), RequestSources::documents)
                          : tl::expected<void, std::string>(tl::unexpected(recovery.error()));
  if (bridged) bridged = watch_downloads();
  if (!bridged) {
    say_refused(address_, bridged.error());
    close();
    return;
  }
  recovery_ = std::move(*recovery);
  frame_->hold(std::make_unique<PopupView>(weak_from_this()));
  answer_request();
  frame_->show();
}

void Popups::Popup::refuse(const std::string& why) {
  say_refused(address_, why);
  close();
}

void Popups::Popup::limit_the_wait() {
  std::weak_ptr<Popup> weak = weak_from_this();
  answer_limit_ = LoopTimer::start(kNewWindowAnswerLimit, [weak] {
    auto self = weak.lock();
    if (!self) return;
    auto once = std::move(self->answer_limit_);
    self->refuse("its web view was not ready within " + std::to_string(kNewWindowAnswerLimit.count()) + " s");
  });
}

// A window opened only for a file (a certificate, the rule book) shows nothing but the runtime's
// download: it closes once the download starts, and the opener shows the download list in its place.
tl::expected<void, std::string> Popups::Popup::watch_downloads() {
  const auto downloads = view_.query<ICoreWebView2_4>();
  if (!downloads) return {};
  std::weak_ptr<Popup> weak = weak_from_this();
  auto handler = Handler<ICoreWebView2DownloadStartingEventHandler>::make(
      [weak](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs*) {
        if (auto self = weak.lock()) self->download_started();
        return S_OK;
      });
  EventRegistrationToken token{};
  if (const HRESULT added = downloads->add_DownloadStarting(handler.get(), &token); FAILED(added)) {
    return tl::unexpected("cannot follow its downloads: " + hresult_text(added));
  }
  return {};
}

void Popups::Popup::download_started() {
  if (shown_) return;  // a page that is shown stays, whatever it downloads
  // Decided once the event is answered: closing the view inside it would end the download with it.
  std::weak_ptr<Popup> weak = weak_from_this();
  after_event([weak] {
    auto self = weak.lock();
    if (!self || self->closed_ || self->shown_) return;
    base::write_line(base::Stream::out, "Closing the new window for " + std::string(self->address_.href()) +
                                            ": it only downloads a file");
    if (auto list = self->opener_.query<ICoreWebView2_9>()) list->OpenDefaultDownloadDialog();
    self->close();
  });
}

void Popups::Popup::answer_request() {
  answer_limit_.reset();
  auto deferral = std::exchange(deferral_, {});
  if (!deferral) return;
  // Not given a web view: handled, so the runtime opens no window of its own either.
  if (!hosted_) request_->put_Handled(TRUE);
  deferral->Complete();
}

void Popups::Popup::navigation_stopped() {
  // Decided once the event is answered; a document may still be on its way in it.
  std::weak_ptr<Popup> weak = weak_from_this();
  after_event([weak] {
    auto self = weak.lock();
    if (!self || self->closed_ || self->shown_) return;
    base::write_line(base::Stream::out, "Closing the new window for " + std::string(self->address_.href()) +
                                            ": it has shown nothing but a load that was stopped");
    self->close();
  });
}

void Popups::Popup::close() {
  if (std::exchange(closed_, true)) return;
  auto keep = shared_from_this();  // forgetting it may drop the last other reference
  answer_request();
  recovery_.reset();
  if (controller_) controller_->Close();
  if (frame_alive_) frame_->close();
  if (auto owner = owner_.lock()) owner->forget(this);
}

// ---- The browser's popups ---------------------------------------------------------------------------

std::shared_ptr<Popups> Popups::make(Setup setup) { return std::shared_ptr<Popups>(new Popups(std::move(setup))); }

Popups::~Popups() {
  const auto open = std::exchange(popups_, {});
  for (const auto& popup : open) popup->close();
}

ViewHooks Popups::view_hooks(HWND opener_window) const {
  std::weak_ptr<Popups> weak = std::const_pointer_cast<Popups>(shared_from_this());
  return {
      .on_navigation = setup_.options.on_navigation,
      .on_new_window = setup_.options.on_new_window,
      .on_notification_permission = setup_.options.on_notification_permission,
      .host_new_window =
          [weak, opener_window](ICoreWebView2* opener, ICoreWebView2NewWindowRequestedEventArgs* request,
                                const url::Url& address) {
            if (auto self = weak.lock()) {
              self->host(opener, opener_window, request, address);
            } else {
              request->put_Handled(TRUE);
            }
          },
      .navigation_stopped = {},
  };
}

void Popups::host(ICoreWebView2* opener, HWND opener_window, ICoreWebView2NewWindowRequestedEventArgs* request,
                  const url::Url& address) {
  ComPtr<ICoreWebView2Deferral> deferral;
  if (FAILED(request->GetDeferral(deferral.put())) || !deferral) {
    request->put_Handled(TRUE);
    say_refused(address, "the web view cannot wait for it");
    return;
  }
  auto frame = setup_.frames ? setup_.frames(placement_of(request, opener_window, setup_.window))
                             : tl::expected<std::unique_ptr<PopupFrame>, std::string>(
                                   tl::unexpected(std::string("this window shows no windows of its pages")));
  if (!frame) {
    request->put_Handled(TRUE);
    deferral->Complete();
    say_refused(address, frame.error());
    return;
  }
  auto popup = std::make_shared<Popup>(weak_from_this(), address, ComPtr<ICoreWebView2>::retain(opener),
                                       ComPtr<ICoreWebView2NewWindowRequestedEventArgs>::retain(request),
                                       std::move(deferral), std::move(*frame));
  popups_.push_back(popup);
  popup->limit_the_wait();
  popup->create_view(setup_.environment);
}

void Popups::forget(const Popup* popup) {
  std::erase_if(popups_, [popup](const auto& held) { return held.get() == popup; });
}

}  // namespace qv::framework::win32::webview
