#include "framework/gtk/gtk_view_policy.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "base/diagnostics.hpp"
#include "framework/commands/acl.hpp"
#include "framework/gtk/gtk_downloads.hpp"
#include "framework/gtk/gtk_menu_choices.hpp"
#include "framework/gtk/gtk_navigation_gate.hpp"
#include "framework/gtk/gtk_page_notifications.hpp"
#include "framework/gtk/gtk_webview.hpp"
#include "framework/gtk/gtk_window_content.hpp"
#include "framework/platform.hpp"
#include "framework/rules/address_judgement.hpp"
#include "framework/rules/learner_actions.hpp"
#include "framework/scheme.hpp"

namespace qv::framework::gtk {

namespace {

constexpr const char* kJudgedViewKey = "qv-judged-view";

struct JudgedView {
  std::shared_ptr<const ViewPolicy> policy;
  bool popup = false;
  bool shown_a_page = false;  // a load of the view's own has committed
  std::uint64_t number = new_view_number();
  // The engine says whether the learner started a load with each navigation action it asks about (a
  // redirect's action carries its first hop's word), but not when it reports a load stopped before it
  // was sent, nor at a response: those go by the latest action for their address.
  LearnerActions actions;
  // What the learner last chose to open in a new window from the view's context menu, until its request.
  std::string chosen_for_new_window;
  // The learner's presses of a mouse button or a key in the view, counted: the engine says "the
  // learner's" of what a page's timers do up to a second after one, so one press must not count for many.
  std::uint64_t inputs = 0;
};

gboolean on_input(GtkWidget*, GdkEvent*, gpointer data) {
  ++static_cast<JudgedView*>(data)->inputs;
  return FALSE;  // the page gets it
}

void delete_judged_view(gpointer data) { delete static_cast<JudgedView*>(data); }

// A popup whose only load was refused would stay an empty window: it closes, once the event that
// refused the load has been answered.
void after_refusal(const JudgedView& judged, WebKitWebView* view) {
  if (!judged.popup || judged.shown_a_page) return;
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (!GTK_IS_WINDOW(window)) return;
  g_object_ref(window);
  after_event([window] {
    gtk_widget_destroy(window);
    g_object_unref(window);
  });
}

// true: the load may go on.
bool allows(const JudgedView& judged, WebKitWebView* view, std::string_view uri, bool user_initiated) {
  if (judge_navigation({.address = uri,
                        .user_initiated = user_initiated,
                        .view = judged.number,
                        .learner_input = judged.actions.learner_input(uri)},
                       judged.policy->on_navigation)) {
    return true;
  }
  after_refusal(judged, view);
  return false;
}

// WebKitGTK asks here about the navigations of every frame, but tells which frame a load is for only at
// its response. So addresses that always come back with a response (http, https, data, blob) are judged
// there, once the load is known to be the top-level frame's (top-level http and https loads that leave
// the home domain are stopped earlier, before their request is sent: gtk_navigation_gate.hpp); the
// others (the external-link prefix, mailto:, tel:, file:, about: and any other scheme) never get one and
// are judged at once. about:srcdoc exists only inside frames and is never judged. An address that cannot
// be read is refused at once, whichever frame it is for.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto& judged = *static_cast<JudgedView*>(data);
  const char* uri = nullptr;
  bool user_initiated = false;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    user_initiated = judged.actions.hop(uri != nullptr ? uri : "",
                                        webkit_navigation_action_is_user_gesture(action) != FALSE, false, judged.inputs);
  } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) return FALSE;
    uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response_decision));
    user_initiated = judged.actions.started_by_learner(uri != nullptr ? uri : "");
  } else {
    return FALSE;  // new-window actions reach the new-window hook through "create"
  }
  const std::string_view text = uri != nullptr ? uri : "";
  if (const auto address = url::parse(text)) {
    const std::string_view scheme = address->scheme();
    const bool judged_at_response = scheme == "http" || scheme == "https" || scheme == "data" || scheme == "blob";
    const bool at_response = type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE;
    if (judged_at_response != at_response || address->href() == "about:srcdoc") return FALSE;
  }
  if (allows(judged, view, text, user_initiated)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<JudgedView*>(data)->shown_a_page = true;
}

void on_popup_ready(WebKitWebView* view, gpointer) { gtk_widget_show_all(gtk_widget_get_toplevel(GTK_WIDGET(view))); }

void on_popup_close(WebKitWebView* view, gpointer) { gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view))); }

void on_popup_title(WebKitWebView* view, GParamSpec*, gpointer) {
  const char* title = webkit_web_view_get_title(view);
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (GTK_IS_WINDOW(window)) gtk_window_set_title(GTK_WINDOW(window), title != nullptr ? title : "");
}

void attach(WebKitWebView* view, std::shared_ptr<const ViewPolicy> policy, bool popup);

// A related view in a plain window of its own, with the opener's settings and judgement. The engine gives
// a view it opens for a page the opener's document scripts and message handlers, whatever content
// manager the view is made with: its pages get the page bridge and the window's scripts, as on Windows.
// Their page calls reach the program as the opener's page's (the engine does not say which view posted
// a message), which is why no page of local content may open one (opens_windows).
GtkWidget* open_popup(WebKitWebView* opener, std::shared_ptr<const ViewPolicy> policy) {
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "settings",
                                            webkit_web_view_get_settings(opener), nullptr));
  apply_view_settings(view);
  attach(view, std::move(policy), true);
  downloads_go_with_opener(view, opener);
  page_notifications_go_with_opener(view, opener);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_container_add(GTK_CONTAINER(window), popup_window_content(GTK_WINDOW(window), view, opener));
  g_signal_connect(view, "ready-to-show", G_CALLBACK(on_popup_ready), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(on_popup_close), nullptr);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_popup_title), nullptr);
  return GTK_WIDGET(view);
}

// A page of the program's own content may call what remote pages may not; a window it opened would make
// its calls in that page's name (open_popup).
bool opens_windows(WebKitWebView* view) {
  static const std::array<url::Url, kRegisteredSchemes.size()> local_bases = [] {
    std::array<url::Url, kRegisteredSchemes.size()> bases;
    for (std::size_t i = 0; i < bases.size(); ++i) {
      bases[i] = url::parse(served_scheme_origin(kRegisteredSchemes[i])).value_or(url::Url{});
    }
    return bases;
  }();
  const char* shown = webkit_web_view_get_uri(view);
  return classify_caller(shown != nullptr ? shown : "", local_bases) == definition::PageKind::remote;
}

// Every new-window request passes here exactly once: window.open reaches only this signal, and a
// "_blank" link reaches it after decide-policy has let its new-window action go ahead. The engine's own
// check for the learner's action is off (gtk_window.cpp): the hook decides with what the action says.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  auto& judged = *static_cast<JudgedView*>(data);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool chosen = uri != nullptr && std::exchange(judged.chosen_for_new_window, {}) == uri;
  const NewWindowJudgement judged_window =
      judge_new_window({.address = uri != nullptr ? std::optional<std::string_view>(uri) : std::nullopt,
                        .user_initiated = webkit_navigation_action_is_user_gesture(action) != FALSE || chosen,
                        .view = judged.number,
                        .learner_input = judged.inputs},
                       judged.policy->on_new_window);
  if (judged_window.answer != NewWindowAnswer::allow) return nullptr;
  if (!opens_windows(view)) {
    base::write_line(base::Stream::err, "Refused a new window for " + std::string(judged_window.address->href()) +
                                            ": a page of the program's own content opens none");
    return nullptr;
  }
  return open_popup(view, judged.policy);
}

void attach(WebKitWebView* view, std::shared_ptr<const ViewPolicy> policy, bool popup) {
  auto* judged = new JudgedView{.policy = std::move(policy), .popup = popup};
  g_object_set_data_full(G_OBJECT(view), kJudgedViewKey, judged, &delete_judged_view);
  // The stopped loads' handler goes first: their failure is no failure for later handlers.
  forward_stopped_loads(view, [judged, view](std::string_view address) {
    (void)allows(*judged, view, address, judged->actions.started_by_learner(address));
  });
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_input), judged);
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_input), judged);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), judged);
  g_signal_connect(view, "create", G_CALLBACK(on_create), judged);
  tell_new_window_choices(view,
                          [judged](const std::string& address) { judged->chosen_for_new_window = address; });
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), judged);
}

}  // namespace

void judge_view(WebKitWebView* view, std::shared_ptr<const ViewPolicy> policy) { attach(view, std::move(policy), false); }

}  // namespace qv::framework::gtk
