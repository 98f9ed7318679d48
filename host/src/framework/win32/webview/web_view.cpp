// The system web view inside a Win32 window: environment, controller, settings, document scripts,
// the navigation and new-window hooks, the page bridge, the window's drop target, and its size
// following the window's.

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/os_error.hpp"
#include "base/utf.hpp"
#include "framework/win32/drop_target.hpp"
#include "framework/win32/embedded_view.hpp"
#include "framework/win32/message_pump.hpp"
#include "framework/win32/webview/com_handler.hpp"
#include "framework/win32/webview/com_ptr.hpp"
#include "framework/win32/webview/data_folder.hpp"
#include "framework/win32/webview/environment_options.hpp"
#include "framework/win32/webview/page_bridge.hpp"
#include "framework/win32/webview/page_recovery.hpp"
#include "framework/win32/webview/runtime_discovery.hpp"
#include "framework/win32/webview/runtime_missing_dialog.hpp"
#include "framework/win32/webview/web_view_settings.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"
#include "framework/win32/webview/runtime_strings.hpp"
#include "url/url.hpp"

namespace qv::framework::win32 {

namespace {

using com::ComPtr;
using com::Handler;
using namespace webview2;
using webview::take_string;

std::string hresult_text(HRESULT result) {
  // Errors that wrap a Windows error code are reported with that code.
  if (HRESULT_FACILITY(result) == FACILITY_WIN32) return base::os_error_text(HRESULT_CODE(result));
  return base::os_error_text(static_cast<long>(result));
}

// Document-creation scripts also run in child frames; a script meant for the top frame only keeps out
// of them by itself.
std::wstring document_script(const InitScript& script) {
  std::wstring source = base::utf8_to_utf16_lossy(script.source);
  if (!script.top_frame_only) return source;
  return L"if (window.top === window) {\n" + source + L"\n}";
}

// Environments and controllers live in the runtime's DLL, so it stays loaded for the process.
std::optional<webview::Runtime>& loaded_runtime() {
  static std::optional<webview::Runtime> runtime;
  return runtime;
}

template <class Result>
struct Completion {
  bool done = false;
  HRESULT result = E_PENDING;
  ComPtr<Result> value;
};

tl::expected<void, std::string> wait_for(const std::function<bool()>& done) {
  if (!pump_messages_until(done)) {
    return tl::unexpected(std::string("the event loop ended while the web view was being created"));
  }
  return {};
}

tl::expected<ComPtr<ICoreWebView2Environment>, std::string> create_environment(const webview::Runtime& runtime,
                                                                              const std::wstring& data_folder,
                                                                              const WebViewEnvironment& wanted) {
  const auto options = webview::make_environment_options({
      .additional_browser_arguments = base::utf8_to_utf16_lossy(wanted.browser_arguments),
      .language = base::utf8_to_utf16_lossy(wanted.language),
  });
  auto completion = std::make_shared<Completion<ICoreWebView2Environment>>();
  auto handler = Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::make(
      [completion](HRESULT result, ICoreWebView2Environment* environment) {
        completion->done = true;
        completion->result = result;
        completion->value = ComPtr<ICoreWebView2Environment>::retain(environment);
        return S_OK;
      });
  const HRESULT started =
      runtime.create_with_loader != nullptr
          ? runtime.create_with_loader(nullptr, data_folder.c_str(), options.get(), handler.get())
          : runtime.create_with_client(true, RuntimeKind::installed, data_folder.c_str(), options.get(), handler.get());
  if (FAILED(started)) return tl::unexpected("cannot create the web view environment: " + hresult_text(started));
  if (auto waited = wait_for([&] { return completion->done; }); !waited) return tl::unexpected(waited.error());
  if (FAILED(completion->result) || !completion->value) {
    return tl::unexpected("cannot create the web view environment: " + hresult_text(completion->result));
  }
  return completion->value;
}

tl::expected<ComPtr<ICoreWebView2Controller>, std::string> create_controller(
    const ComPtr<ICoreWebView2Environment>& environment, HWND parent) {
  auto completion = std::make_shared<Completion<ICoreWebView2Controller>>();
  auto handler = Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::make(
      [completion](HRESULT result, ICoreWebView2Controller* controller) {
        completion->done = true;
        completion->result = result;
        completion->value = ComPtr<ICoreWebView2Controller>::retain(controller);
        return S_OK;
      });
  const HRESULT started = environment->CreateCoreWebView2Controller(parent, handler.get());
  if (FAILED(started)) return tl::unexpected("cannot create the web view: " + hresult_text(started));
  if (auto waited = wait_for([&] { return completion->done; }); !waited) return tl::unexpected(waited.error());
  if (FAILED(completion->result) || !completion->value) {
    return tl::unexpected("cannot create the web view: " + hresult_text(completion->result));
  }
  return completion->value;
}

void apply_settings(const ComPtr<ICoreWebView2>& view, const webview::WebViewSettings& wanted) {
  ComPtr<ICoreWebView2Settings> settings;
  if (FAILED(view->get_Settings(settings.put())) || !settings) return;
  settings->put_IsScriptEnabled(wanted.scripts);
  settings->put_IsStatusBarEnabled(wanted.status_bar);
  settings->put_AreDefaultContextMenusEnabled(wanted.default_context_menus);
  settings->put_AreDevToolsEnabled(wanted.dev_tools);
  settings->put_IsZoomControlEnabled(wanted.zoom_control);
  // Later settings exist only in newer runtimes; an older one simply lacks them.
  if (auto settings5 = settings.query<ICoreWebView2Settings5>()) settings5->put_IsPinchZoomEnabled(wanted.pinch_zoom);
  if (auto settings6 = settings.query<ICoreWebView2Settings6>()) {
    settings6->put_IsSwipeNavigationEnabled(wanted.swipe_navigation);
  }
  if (auto settings9 = settings.query<ICoreWebView2Settings9>()) {
    settings9->put_IsNonClientRegionSupportEnabled(wanted.non_client_region_support);
  }
}

struct Hooks {
  NavigationHook on_navigation;
  NewWindowHook on_new_window;
};

void attach_hooks(const ComPtr<ICoreWebView2>& view, std::shared_ptr<const Hooks> hooks) {
  auto navigation = Handler<ICoreWebView2NavigationStartingEventHandler>::make(
      [hooks](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        if (args == nullptr || !hooks->on_navigation) return S_OK;
        LPWSTR uri = nullptr;
        if (FAILED(args->get_Uri(&uri))) return S_OK;
        const auto address = url::parse(take_string(uri));
        if (!address) return S_OK;  // an address that does not parse never reaches the hook
        if (!hooks->on_navigation(*address)) args->put_Cancel(TRUE);
        return S_OK;
      });
  EventRegistrationToken token{};
  view->add_NavigationStarting(navigation.get(), &token);

  auto new_window = Handler<ICoreWebView2NewWindowRequestedEventHandler>::make(
      [hooks](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
        if (args == nullptr) return S_OK;
        LPWSTR uri = nullptr;
        std::optional<url::Url> address;
        if (SUCCEEDED(args->get_Uri(&uri))) {
          if (auto parsed = url::parse(take_string(uri))) address = std::move(*parsed);
        }
        const NewWindowAnswer answer = address && hooks->on_new_window
                                           ? hooks->on_new_window(*address, WindowFeatures{})
                                           : NewWindowAnswer::deny;
        // Not handled: the runtime opens its own window. Handled without a new window: nothing opens.
        if (answer != NewWindowAnswer::allow) args->put_Handled(TRUE);
        return S_OK;
      });
  view->add_NewWindowRequested(new_window.get(), &token);
}

tl::expected<void, std::string> add_document_scripts(const ComPtr<ICoreWebView2>& view,
                                                     const std::vector<InitScript>& scripts) {
  struct Progress {
    std::size_t pending = 0;
    HRESULT first_failure = S_OK;
  };
  auto progress = std::make_shared<Progress>();
  for (const InitScript& script : scripts) {
    auto handler = Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::make(
        [progress](HRESULT result, LPCWSTR) {
          if (FAILED(result) && SUCCEEDED(progress->first_failure)) progress->first_failure = result;
          --progress->pending;
          return S_OK;
        });
    ++progress->pending;
    if (const HRESULT started = view->AddScriptToExecuteOnDocumentCreated(document_script(script).c_str(),
                                                                          handler.get());
        FAILED(started)) {
      --progress->pending;
      return tl::unexpected("cannot add a document script: " + hresult_text(started));
    }
  }
  // The first document must not load before every script is in place.
  if (auto waited = wait_for([&] { return progress->pending == 0; }); !waited) return tl::unexpected(waited.error());
  if (FAILED(progress->first_failure)) {
    return tl::unexpected("cannot add a document script: " + hresult_text(progress->first_failure));
  }
  return {};
}

class WebView2View final : public EmbeddedView {
 public:
  explicit WebView2View(ComPtr<ICoreWebView2Controller> controller) : controller_(std::move(controller)) {}
  ~WebView2View() override {
    drop_target_ = {};  // no drag reaches a closing view
    recovery_.reset();  // its retries end with the view
    controller_->Close();
  }

  void take_drops(DropTargetRegistration registration) { drop_target_ = std::move(registration); }
  void take_recovery(std::shared_ptr<webview::PageRecoveryWatch> recovery) { recovery_ = std::move(recovery); }

  void fit(const RECT& client_area) override { controller_->put_Bounds(client_area); }
  void parent_moved() override { controller_->NotifyParentWindowPositionChanged(); }
  void set_visible(bool visible) override { controller_->put_IsVisible(visible ? TRUE : FALSE); }
  void take_focus() override { controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC); }

 private:
  ComPtr<ICoreWebView2Controller> controller_;
  DropTargetRegistration drop_target_;
  std::shared_ptr<webview::PageRecoveryWatch> recovery_;
};

// Files dragged onto the window go to the window's own target, which tells the page through its
// event system. The web view takes drops from outside itself unless told not to (a runtime without the
// fourth controller interface cannot be told, and keeps them).
tl::expected<DropTargetRegistration, std::string> take_file_drops(HWND parent,
                                                                  const ComPtr<ICoreWebView2Controller>& controller,
                                                                  const ComPtr<ICoreWebView2>& web_view) {
  if (auto controller4 = controller.query<ICoreWebView2Controller4>()) controller4->put_AllowExternalDrop(FALSE);
  auto target = ComPtr<IDropTarget>::adopt(FileDropTarget::make(parent, [web_view](const WindowEvent& event) {
    webview::post_window_event(web_view.get(), event.name, event.payload);
  }));
  return DropTargetRegistration::register_on(parent, target.get());
}

}  // namespace

tl::expected<std::unique_ptr<EmbeddedView>, std::string> create_embedded_view(HWND parent, const WindowOptions& options,
                                                                              const backend::WindowServices& services) {
  if (services.context == nullptr) return tl::unexpected(std::string("the window has no application context"));
  auto data_folder = webview::prepare_data_folder(options.environment.data_folder);
  if (!data_folder) return tl::unexpected(data_folder.error());

  auto& runtime = loaded_runtime();
  if (!runtime) runtime = webview::find_runtime();
  if (!runtime) {
    webview::show_runtime_missing_dialog();
    return tl::unexpected(std::string("the WebView2 Runtime was not found"));
  }

  auto environment = create_environment(*runtime, *data_folder, options.environment);
  if (!environment) return tl::unexpected(environment.error());
  auto controller = create_controller(*environment, parent);
  if (!controller) return tl::unexpected(controller.error());
  auto view = std::make_unique<WebView2View>(*controller);

  ComPtr<ICoreWebView2> web_view;
  if (const HRESULT got = (*controller)->get_CoreWebView2(web_view.put()); FAILED(got) || !web_view) {
    return tl::unexpected("cannot reach the web view: " + hresult_text(got));
  }
  apply_settings(web_view, webview::kWindowWebViewSettings);
  RECT client{};
  if (::GetClientRect(parent, &client) != FALSE) view->fit(client);
  attach_hooks(web_view, std::make_shared<const Hooks>(Hooks{options.on_navigation, options.on_new_window}));
  auto recovery = webview::PageRecoveryWatch::attach(web_view, options, services.clock);
  if (!recovery) return tl::unexpected(recovery.error());
  view->take_recovery(*recovery);
  if (auto attached = webview::attach_page_bridge(*environment, web_view, options, services, *recovery); !attached) {
    return tl::unexpected(attached.error());
  }
  auto drops = take_file_drops(parent, *controller, web_view);
  if (!drops) return tl::unexpected(drops.error());
  view->take_drops(std::move(*drops));
  // The page bridge goes first, so plug-in and window scripts can use it.
  std::vector<InitScript> scripts = webview::page_bridge_scripts(options, services);
  scripts.insert(scripts.end(), options.init_scripts.begin(), options.init_scripts.end());
  if (auto added = add_document_scripts(web_view, scripts); !added) return tl::unexpected(added.error());

  const std::wstring address = base::utf8_to_utf16_lossy(options.address.href());
  if (const HRESULT navigated = web_view->Navigate(address.c_str()); FAILED(navigated)) {
    return tl::unexpected("cannot load " + std::string(options.address.href()) + ": " + hresult_text(navigated));
  }
  return view;
}

}  // namespace qv::framework::win32
