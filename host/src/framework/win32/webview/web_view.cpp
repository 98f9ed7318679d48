// The system web view inside a Win32 window: environment, controller, settings, document scripts,
// the navigation and new-window hooks, the page bridge, the window's drop target, the windows its
// pages open, and its size following the window's. When the browser process ends, the window gets a
// new browser made the same way.

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/diagnostics.hpp"
#include "base/utf.hpp"
#include "framework/platform.hpp"
#include "framework/window/native_window.hpp"
#include "framework/win32/drop_target.hpp"
#include "framework/win32/embedded_view.hpp"
#include "framework/win32/message_pump.hpp"
#include "framework/win32/webview/browser_creation.hpp"
#include "framework/win32/webview/browser_exit.hpp"
#include "framework/win32/webview/com_handler.hpp"
#include "framework/win32/webview/com_ptr.hpp"
#include "framework/win32/webview/data_folder.hpp"
#include "framework/win32/webview/environment_options.hpp"
#include "framework/win32/webview/hresult_text.hpp"
#include "framework/win32/webview/own_hosts.hpp"
#include "framework/win32/webview/page_bridge.hpp"
#include "framework/win32/webview/page_failures.hpp"
#include "framework/win32/webview/popups.hpp"
#include "framework/win32/webview/renderer_processes.hpp"
#include "framework/win32/webview/runtime_discovery.hpp"
#include "framework/win32/webview/runtime_missing_dialog.hpp"
#include "framework/win32/webview/view_setup.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"
#include "framework/win32/webview/runtime_strings.hpp"
#include "url/url.hpp"

namespace qv::framework::win32 {

namespace {

using com::ComPtr;
using com::Handler;
using namespace webview2;

// Files dragged onto the window: a remote page takes them itself, with its own drag-and-drop (the
// runtime's default); local content gets them through the window's own target, which tells it through
// its event system. Decided for each new document; a runtime without the fourth controller interface
// cannot be told, and the page always takes them.
tl::expected<DropTargetRegistration, std::string> take_file_drops(HWND parent,
                                                                  const ComPtr<ICoreWebView2Controller>& controller,
                                                                  const ComPtr<ICoreWebView2>& web_view,
                                                                  std::string_view first_address) {
  if (auto controller4 = controller.query<ICoreWebView2Controller4>()) {
    const auto follow = [controller4](std::string_view address) {
      controller4->put_AllowExternalDrop(webview::page_takes_external_drops(address) ? TRUE : FALSE);
    };
    follow(first_address);
    auto loading = Handler<ICoreWebView2ContentLoadingEventHandler>::make(
        [follow](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs*) {
          follow(webview::page_address(sender));
          return S_OK;
        });
    EventRegistrationToken token{};
    if (const HRESULT added = web_view->add_ContentLoading(loading.get(), &token); FAILED(added)) {
      return tl::unexpected("cannot follow where dropped files go: " + webview::hresult_text(added));
    }
  }
  auto target = ComPtr<IDropTarget>::adopt(FileDropTarget::make(parent, [web_view](const WindowEvent& event) {
    webview::post_window_event(web_view.get(), event.name, event.payload);
  }));
  return DropTargetRegistration::register_on(parent, target.get());
}

webview::EnvironmentSettings environment_settings(const WebViewEnvironment& wanted) {
  return {
      .additional_browser_arguments = base::utf8_to_utf16_lossy(wanted.browser_arguments),
      .language = base::utf8_to_utf16_lossy(wanted.language),
  };
}

// Everything of one browser in the window. Destroying it closes that browser's web view.
struct BrowserParts {
  BrowserParts() = default;
  BrowserParts(const BrowserParts&) = delete;
  BrowserParts& operator=(const BrowserParts&) = delete;
  ~BrowserParts() {
    popups.reset();      // they live in this browser's environment
    drops = {};          // no drag reaches a closing view
    exit_watch.reset();  // closing it is no end to recover from
    recovery.reset();    // its retries end with the view
    if (controller) controller->Close();
  }

  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> web_view;
  std::shared_ptr<webview::PageFailureWatch> recovery;
  DropTargetRegistration drops;
  std::optional<webview::BrowserExitWatch> exit_watch;
  std::shared_ptr<webview::Popups> popups;
};

// What a new browser shows first: its address loaded, or the hook's page served as that address.
struct FirstPage {
  std::string address;
  std::optional<RecoveryPlan> served;
};

// The window's browser, and the next one when it ends. Loop thread only.
class WindowBrowser : public std::enable_shared_from_this<WindowBrowser> {
 public:
  using Built = std::function<void(tl::expected<void, webview::CreationFailure>)>;

  WindowBrowser(HWND parent, WindowOptions options, backend::WindowServices services, ViewHost host,
                const webview::Runtime& runtime, std::wstring data_folder)
      : parent_(parent),
        options_(std::move(options)),
        services_(std::move(services)),
        host_(std::move(host)),
        runtime_(runtime),
        data_folder_(std::move(data_folder)) {}

  // Makes a browser that shows `first`. `built` runs once from the loop when it is ready or has failed,
  // or, when its browser process ends while it is set up, when the browser made after it is; never
  // once the window is closed.
  void build(FirstPage first, Built built);
  void close() {
    creation_.reset();
    parts_.reset();
  }

  void fit(const RECT& client_area) {
    if (parts_) parts_->controller->put_Bounds(client_area);
  }
  void parent_moved() {
    if (parts_) parts_->controller->NotifyParentWindowPositionChanged();
  }
  void set_visible(bool visible) {
    visible_ = visible;
    if (parts_) parts_->controller->put_IsVisible(visible ? TRUE : FALSE);
  }
  void take_focus() {
    if (parts_) parts_->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }

 private:
  tl::expected<std::unique_ptr<BrowserParts>, std::string> set_up(webview::CreatedBrowser created);
  void scripts_added(const ICoreWebView2* view, const FirstPage& first, tl::expected<void, std::string> added);
  void finish(tl::expected<void, webview::CreationFailure> result);
  void browser_exited();
  void rebuilt(tl::expected<void, webview::CreationFailure> result);
  void stay_empty(const std::string& reason);

  HWND parent_;
  WindowOptions options_;
  backend::WindowServices services_;
  ViewHost host_;
  const webview::Runtime& runtime_;
  std::wstring data_folder_;
  std::unique_ptr<BrowserParts> parts_;
  std::shared_ptr<webview::BrowserCreation> creation_;
  Built built_;               // for the build in progress
  std::string last_address_;  // the page the last browser showed, for one made on the learner's word
  bool failure_shown_ = false;  // the window says in its place why it has no browser
  bool visible_ = true;
  bool stopped_page_browser_ = false;  // this browser was made to show the hook's page after an end
};

void WindowBrowser::build(FirstPage first, Built built) {
  built_ = std::move(built);
  last_address_ = first.address;
  std::weak_ptr<WindowBrowser> weak = weak_from_this();
  auto on_created = [weak, first = std::move(first)](tl::expected<webview::CreatedBrowser, webview::CreationFailure> created) {
    auto self = weak.lock();
    if (!self) return;
    self->creation_.reset();
    if (!created) {
      self->finish(tl::unexpected(std::move(created.error())));
      return;
    }
    auto parts = self->set_up(std::move(*created));
    if (!parts) {
      self->finish(tl::unexpected(webview::CreationFailure{.runtime_missing = false, .text = parts.error()}));
      return;
    }
    self->parts_ = std::move(*parts);
    const ComPtr<ICoreWebView2> view = self->parts_->web_view;
    // The page bridge goes first, so plug-in and window scripts can use it; the first document must
    // not load before every script is in place.
    std::vector<InitScript> scripts{webview::page_bridge_script(self->options_, self->services_)};
    scripts.insert(scripts.end(), self->options_.init_scripts.begin(), self->options_.init_scripts.end());
    auto added = [weak, raw = view.get(), first](tl::expected<void, std::string> result) {
      if (auto alive = weak.lock()) alive->scripts_added(raw, first, std::move(result));
    };
    webview::add_document_scripts(view, scripts, std::move(added));
  };
  creation_ = webview::BrowserCreation::start({.runtime = &runtime_,
                                               .data_folder = data_folder_,
                                               .settings = environment_settings(options_.environment),
                                               .parent = parent_},
                                              std::move(on_created));
}

void WindowBrowser::scripts_added(const ICoreWebView2* view, const FirstPage& first,
                                  tl::expected<void, std::string> added) {
  // Closed, or that browser ended meanwhile: the one made after it answers.
  if (!parts_ || parts_->web_view.get() != view) return;
  if (!added) {
    finish(tl::unexpected(webview::CreationFailure{.runtime_missing = false, .text = added.error()}));
    return;
  }
  if (first.served) {
    parts_->recovery->apply(*first.served, first.address);
    finish({});
    return;
  }
  const std::wstring address = base::utf8_to_utf16_lossy(first.address);
  if (const HRESULT navigated = parts_->web_view->Navigate(address.c_str()); FAILED(navigated)) {
    finish(tl::unexpected(webview::CreationFailure{
        .runtime_missing = false, .text = "cannot load " + first.address + ": " + webview::hresult_text(navigated)}));
    return;
  }
  finish({});
}

void WindowBrowser::finish(tl::expected<void, webview::CreationFailure> result) {
  if (auto built = std::exchange(built_, {})) built(std::move(result));
}

tl::expected<std::unique_ptr<BrowserParts>, std::string> WindowBrowser::set_up(webview::CreatedBrowser created) {
  auto parts = std::make_unique<BrowserParts>();
  parts->environment = std::move(created.environment);
  parts->controller = std::move(created.controller);
  if (const HRESULT got = parts->controller->get_CoreWebView2(parts->web_view.put()); FAILED(got) || !parts->web_view) {
    return tl::unexpected("cannot reach the web view: " + webview::hresult_text(got));
  }
  const ComPtr<ICoreWebView2>& web_view = parts->web_view;
  if (!visible_) parts->controller->put_IsVisible(FALSE);
  webview::apply_window_settings(web_view);
  RECT client{};
  if (::GetClientRect(parent_, &client) != FALSE) parts->controller->put_Bounds(client);
  parts->popups = webview::Popups::make({.options = options_,
                                         .services = services_,
                                         .frames = host_.popup_frames,
                                         .environment = parts->environment,
                                         .window = parent_});
  if (auto hooked = webview::attach_view_hooks(web_view, std::make_shared<const webview::ViewHooks>(
                                                             parts->popups->view_hooks(parent_)));
      !hooked) {
    return tl::unexpected(hooked.error());
  }
  if (auto watched = webview::attach_fullscreen_watch(web_view, host_.cover_monitor); !watched) {
    return tl::unexpected(watched.error());
  }
  auto recovery = webview::PageFailureWatch::attach(
      web_view, options_, services_.clock,
      [environment = parts->environment, view = web_view] { webview::end_main_frame_renderer(environment, view); });
  if (!recovery) return tl::unexpected(recovery.error());
  parts->recovery = std::move(*recovery);
  if (auto attached = webview::attach_page_bridge(parts->environment, web_view, options_, services_,
                                                  parts->recovery->stand_in(), webview::RequestSources::every);
      !attached) {
    return tl::unexpected(attached.error());
  }
  auto drops = take_file_drops(parent_, parts->controller, web_view, options_.address.href());
  if (!drops) return tl::unexpected(drops.error());
  parts->drops = std::move(*drops);
  std::weak_ptr<WindowBrowser> weak = weak_from_this();
  parts->exit_watch = webview::BrowserExitWatch::attach(parts->environment, [weak] {
    // The new browser is made from the loop, not inside the runtime's event.
    (void)backend::post_to_loop([weak] {
      if (auto self = weak.lock()) self->browser_exited();
    });
  });
  if (parts->exit_watch) parts->recovery->leave_browser_exit_to_environment();
  return parts;
}

void WindowBrowser::browser_exited() {
  if (!parts_) return;  // closed, or its successor is being made already
  std::string address = webview::page_address(parts_->web_view.get());
  if (address.empty()) address = last_address_;
  // To the window's hook it is the page's process that ended: its rule and its lines decide.
  const RecoveryPlan answer =
      options_.on_web_process_gone
          ? options_.on_web_process_gone(WebProcessGone{.reason = WebProcessEnd::crashed, .address = address})
          : RecoveryPlan{.action = RecoveryPlan::Action::reload};
  parts_.reset();  // the ended browser's web view can do nothing more
  last_address_ = address;
  const webview::AfterBrowserExit next = webview::after_browser_exit(answer.action, stopped_page_browser_);
  if (next == webview::AfterBrowserExit::stay_empty) {
    base::write_line(base::Stream::err,
                     "The web view's browser process ended again; the window stays empty until the program is "
                     "started again");
    stay_empty("the web view's browser process keeps ending");
    return;
  }
  stopped_page_browser_ = next == webview::AfterBrowserExit::show_page;
  FirstPage first{.address = address, .served = std::nullopt};
  if (stopped_page_browser_) first.served = answer;
  // One still waited for (the window's first, at start-up) is answered by this one.
  Built waiting = std::exchange(built_, {});
  std::weak_ptr<WindowBrowser> weak = weak_from_this();
  build(std::move(first), waiting ? std::move(waiting) : Built([weak](tl::expected<void, webview::CreationFailure> done) {
    if (auto self = weak.lock()) self->rebuilt(std::move(done));
  }));
}

void WindowBrowser::rebuilt(tl::expected<void, webview::CreationFailure> result) {
  if (!result) {
    base::write_line(base::Stream::err, "cannot make the web view again: " + result.error().text +
                                            "; the window stays empty until the program is started again");
    stay_empty(result.error().text);
    return;
  }
  if (std::exchange(failure_shown_, false) && host_.show_failure) host_.show_failure({});
  // The keyboard went with the ended web view; a window the user is in gives it to the new one.
  if (::GetForegroundWindow() == ::GetAncestor(parent_, GA_ROOT)) take_focus();
}

// No browser for now: the window says why in its own place and offers to try again, once the event
// that brought it is over.
void WindowBrowser::stay_empty(const std::string& reason) {
  failure_shown_ = true;
  if (host_.show_failure) host_.show_failure(reason);
  std::weak_ptr<WindowBrowser> weak = weak_from_this();
  after_event([weak, reason] {
    auto self = weak.lock();
    if (!self || self->parts_ || self->creation_ || !self->host_.ask_to_try_again) return;
    if (!self->host_.ask_to_try_again(reason)) return;
    self->stopped_page_browser_ = false;
    self->build({.address = self->last_address_, .served = std::nullopt},
                [weak](tl::expected<void, webview::CreationFailure> done) {
                  if (auto again = weak.lock()) again->rebuilt(std::move(done));
                });
  });
}

class WebView2View final : public EmbeddedView {
 public:
  explicit WebView2View(std::shared_ptr<WindowBrowser> browser) : browser_(std::move(browser)) {}
  ~WebView2View() override { browser_->close(); }

  void fit(const RECT& client_area) override { browser_->fit(client_area); }
  void parent_moved() override { browser_->parent_moved(); }
  void set_visible(bool visible) override { browser_->set_visible(visible); }
  void take_focus() override { browser_->take_focus(); }

 private:
  std::shared_ptr<WindowBrowser> browser_;
};

constexpr char kRuntimeNotFound[] = "the WebView2 Runtime was not found";

// Found once for the process. Environments and controllers live in the runtime's DLL, and its own
// threads may still run while the process exits: it is pinned, so nothing unloads it under them.
std::optional<webview::Runtime>& loaded_runtime() {
  static std::optional<webview::Runtime> runtime;
  if (!runtime) {
    runtime = webview::find_runtime();
    if (runtime) runtime->library.pin_for_process();
  }
  return runtime;
}

}  // namespace

tl::expected<std::unique_ptr<EmbeddedView>, std::string> create_embedded_view(HWND parent, const WindowOptions& options,
                                                                              const backend::WindowServices& services,
                                                                              ViewHost host) {
  if (services.context == nullptr) return tl::unexpected(std::string("the window has no application context"));
  auto data_folder = webview::prepare_data_folder(options.environment.data_folder);
  if (!data_folder) return tl::unexpected(data_folder.error());

  auto& runtime = loaded_runtime();
  if (!runtime) {
    webview::show_runtime_missing_dialog();
    return tl::unexpected(std::string(kRuntimeNotFound));
  }

  const auto ask_to_try_again = host.ask_to_try_again;
  auto browser = std::make_shared<WindowBrowser>(parent, options, services, std::move(host), *runtime,
                                                 std::move(*data_folder));
  for (;;) {
    std::optional<tl::expected<void, webview::CreationFailure>> built;
    browser->build({.address = std::string(options.address.href()), .served = std::nullopt},
                   [&built](tl::expected<void, webview::CreationFailure> result) { built = std::move(result); });
    if (!pump_messages_until([&built] { return built.has_value(); })) {
      browser->close();
      return tl::unexpected(std::string("the event loop ended while the web view was being created"));
    }
    if (*built) return std::make_unique<WebView2View>(std::move(browser));
    browser->close();
    if (built->error().runtime_missing) {
      // It went away between discovery and creation: the user is told as if it had never been there.
      webview::show_runtime_missing_dialog();
      return tl::unexpected(std::string(kRuntimeNotFound));
    }
    // Every try failed: the learner is told why, and may have it tried again.
    if (!ask_to_try_again || !ask_to_try_again(built->error().text)) return tl::unexpected(built->error().text);
  }
}

}  // namespace qv::framework::win32
