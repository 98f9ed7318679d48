#include "framework/win32/webview/view_setup.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/os_error.hpp"
#include "base/utf.hpp"
#include "framework/platform.hpp"
#include "framework/rules/address_judgement.hpp"
#include "framework/rules/learner_actions.hpp"
#include "framework/win32/webview/com_handler.hpp"
#include "framework/win32/webview/hresult_text.hpp"
#include "framework/win32/webview/runtime_strings.hpp"
#include "framework/win32/webview/web_view_settings.hpp"

namespace qv::framework::win32::webview {

namespace {

using com::ComPtr;
using com::Handler;
using namespace webview2;

// Document-creation scripts also run in child frames; a script meant for the top frame only keeps out
// of them by itself.
std::wstring document_script(const InitScript& script) {
  std::wstring source = base::utf8_to_utf16_lossy(script.source);
  if (!script.top_frame_only) return source;
  return L"if (window.top === window) {\n" + source + L"\n}";
}

// The runtime's text, or nullopt when it cannot give it.
template <class Args>
std::optional<std::string> reported_uri(Args* args) {
  LPWSTR uri = nullptr;
  if (FAILED(args->get_Uri(&uri))) return std::nullopt;
  return take_string(uri);
}

// Whether the learner's action started this hop of a navigation; what the runtime cannot say is no one's.
bool learners_hop(ICoreWebView2NavigationStartingEventArgs* args, LearnerActions& actions) {
  BOOL user_initiated = FALSE;
  BOOL redirected = FALSE;
  UINT64 load = 0;
  if (FAILED(args->get_IsUserInitiated(&user_initiated))) user_initiated = FALSE;
  if (FAILED(args->get_IsRedirected(&redirected))) redirected = TRUE;
  if (FAILED(args->get_NavigationId(&load))) return user_initiated != FALSE && redirected == FALSE;
  return actions.hop(std::to_string(load), user_initiated != FALSE, redirected != FALSE);
}

}  // namespace

void apply_window_settings(const ComPtr<ICoreWebView2>& view) {
  const WebViewSettings& wanted = kWindowWebViewSettings;
  ComPtr<ICoreWebView2Settings> settings;
  if (FAILED(view->get_Settings(settings.put())) || !settings) return;
  settings->put_IsScriptEnabled(wanted.scripts);
  settings->put_IsStatusBarEnabled(wanted.status_bar);
  settings->put_AreDefaultContextMenusEnabled(wanted.default_context_menus);
  settings->put_AreDevToolsEnabled(wanted.dev_tools);
  settings->put_IsZoomControlEnabled(wanted.zoom_control);
  settings->put_IsBuiltInErrorPageEnabled(wanted.builtin_error_page);
  // Later settings exist only in newer runtimes; an older one simply lacks them.
  if (auto settings5 = settings.query<ICoreWebView2Settings5>()) settings5->put_IsPinchZoomEnabled(wanted.pinch_zoom);
  if (auto settings6 = settings.query<ICoreWebView2Settings6>()) {
    settings6->put_IsSwipeNavigationEnabled(wanted.swipe_navigation);
  }
  if (auto settings9 = settings.query<ICoreWebView2Settings9>()) {
    settings9->put_IsNonClientRegionSupportEnabled(wanted.non_client_region_support);
  }
}

void add_document_scripts(const ComPtr<ICoreWebView2>& view, const std::vector<InitScript>& scripts,
                          std::function<void(tl::expected<void, std::string>)> added) {
  struct Progress {
    std::size_t pending = 0;
    bool all_started = false;
    std::optional<std::string> failure;
    std::function<void(tl::expected<void, std::string>)> added;

    void settle() {
      if (!all_started || pending > 0 || !added) return;
      auto done = std::exchange(added, {});
      if (failure) {
        done(tl::unexpected(*failure));
      } else {
        done({});
      }
    }
  };
  auto progress = std::make_shared<Progress>();
  progress->added = std::move(added);
  for (const InitScript& script : scripts) {
    auto handler = Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::make(
        [progress](HRESULT result, LPCWSTR) {
          if (FAILED(result) && !progress->failure) {
            progress->failure = "cannot add a document script: " + hresult_text(result);
          }
          --progress->pending;
          progress->settle();
          return S_OK;
        });
    ++progress->pending;
    if (const HRESULT started = view->AddScriptToExecuteOnDocumentCreated(document_script(script).c_str(),
                                                                          handler.get());
        FAILED(started)) {
      --progress->pending;
      progress->failure = "cannot add a document script: " + hresult_text(started);
      break;
    }
  }
  progress->all_started = true;
  progress->settle();
}

tl::expected<void, std::string> attach_fullscreen_watch(const ComPtr<ICoreWebView2>& view,
                                                        std::function<void(bool)> cover) {
  if (!cover) return {};
  struct Covering {
    std::function<void(bool)> cover;
    bool on = false;  // as last told
  };
  auto covering = std::make_shared<Covering>(Covering{.cover = std::move(cover), .on = false});
  // Read when the work runs: the page may have left fullscreen again meanwhile, or its view be gone.
  auto apply = [covering](const ComPtr<ICoreWebView2>& source, bool only_leaving) {
    after_event([covering, source, only_leaving] {
      BOOL contains = FALSE;
      if (FAILED(source->get_ContainsFullScreenElement(&contains))) contains = FALSE;
      const bool on = contains != FALSE;
      if (on == covering->on || (only_leaving && on)) return;
      covering->on = on;
      covering->cover(on);
    });
  };
  EventRegistrationToken token{};
  auto changed = Handler<ICoreWebView2ContainsFullScreenElementChangedEventHandler>::make(
      [apply](ICoreWebView2* sender, IUnknown*) {
        if (sender != nullptr) apply(ComPtr<ICoreWebView2>::retain(sender), false);
        return S_OK;
      });
  if (const HRESULT added = view->add_ContainsFullScreenElementChanged(changed.get(), &token); FAILED(added)) {
    return tl::unexpected("cannot follow the page's fullscreen element: " + base::os_error_text(added));
  }
  auto loading = Handler<ICoreWebView2ContentLoadingEventHandler>::make(
      [apply](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs*) {
        if (sender != nullptr) apply(ComPtr<ICoreWebView2>::retain(sender), true);
        return S_OK;
      });
  if (const HRESULT added = view->add_ContentLoading(loading.get(), &token); FAILED(added)) {
    return tl::unexpected("cannot follow the view's documents: " + base::os_error_text(added));
  }
  return {};
}

tl::expected<void, std::string> attach_view_hooks(const ComPtr<ICoreWebView2>& view,
                                                  std::shared_ptr<const ViewHooks> hooks) {
  // The view's number for the hooks, and which of its loads the learner started. The runtime raises
  // NavigationStarting again for each hop of a redirect, with the load's number and its first hop's word
  // on the learner's action; a hop counts as the learner's only when its first hop did.
  struct Judged {
    std::uint64_t number = new_view_number();
    LearnerActions actions;
  };
  auto judged = std::make_shared<Judged>();
  auto navigation = Handler<ICoreWebView2NavigationStartingEventHandler>::make(
      [hooks, judged](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        if (args == nullptr) return S_OK;
        const bool learners = learners_hop(args, judged->actions);
        if (!judge_navigation({.address = reported_uri(args), .user_initiated = learners, .view = judged->number},
                              hooks->on_navigation)) {
          args->put_Cancel(TRUE);
          if (hooks->navigation_stopped) hooks->navigation_stopped();
        }
        return S_OK;
      });
  EventRegistrationToken token{};
  if (const HRESULT added = view->add_NavigationStarting(navigation.get(), &token); FAILED(added)) {
    return tl::unexpected("cannot judge the web view's navigations: " + base::os_error_text(added));
  }

  // The runtime's popup blocker is off for a hosted view: the hook refuses what the learner did not ask for.
  auto new_window = Handler<ICoreWebView2NewWindowRequestedEventHandler>::make(
      [hooks, judged](ICoreWebView2* opener, ICoreWebView2NewWindowRequestedEventArgs* args) {
        if (args == nullptr) return S_OK;
        BOOL user_initiated = FALSE;
        if (FAILED(args->get_IsUserInitiated(&user_initiated))) user_initiated = FALSE;
        // A document the page makes itself (window.open() filled later, a blob of a certificate) is
        // judged by the page that asks.
        const std::string opener_page = opener != nullptr ? page_address(opener) : std::string();
        const NewWindowJudgement window = judge_new_window(
            {.address = reported_uri(args), .user_initiated = user_initiated != FALSE, .view = judged->number},
            hooks->on_new_window, opener_page.empty() ? std::nullopt : std::optional<std::string_view>(opener_page));
        if (window.answer == NewWindowAnswer::allow && window.address && hooks->host_new_window) {
          hooks->host_new_window(opener, args, *window.address);
        } else {
          // Handled without a new window: nothing opens.
          args->put_Handled(TRUE);
        }
        return S_OK;
      });
  if (const HRESULT added = view->add_NewWindowRequested(new_window.get(), &token); FAILED(added)) {
    return tl::unexpected("cannot judge the web view's new windows: " + base::os_error_text(added));
  }

  // Answered at once, so the runtime never asks the learner; other kinds keep the runtime's default.
  auto permission = Handler<ICoreWebView2PermissionRequestedEventHandler>::make(
      [hooks](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
        COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
        if (args == nullptr || FAILED(args->get_PermissionKind(&kind)) ||
            kind != COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS) {
          return S_OK;
        }
        const bool allowed = judge_notification_permission(reported_uri(args), hooks->on_notification_permission);
        // Kept out of the profile, so the program's rule is asked every time rather than an answer the
        // runtime saved; a runtime without the third arguments keeps its own default.
        const auto first = ComPtr<ICoreWebView2PermissionRequestedEventArgs>::retain(args);
        if (auto third = first.query<ICoreWebView2PermissionRequestedEventArgs3>()) third->put_SavesInProfile(FALSE);
        args->put_State(allowed ? COREWEBVIEW2_PERMISSION_STATE_ALLOW : COREWEBVIEW2_PERMISSION_STATE_DENY);
        return S_OK;
      });
  if (const HRESULT added = view->add_PermissionRequested(permission.get(), &token); FAILED(added)) {
    return tl::unexpected("cannot answer the web view's permission requests: " + base::os_error_text(added));
  }
  return {};
}

}  // namespace qv::framework::win32::webview
