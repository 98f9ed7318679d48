#include "framework/gtk/gtk_page_notifications.hpp"

#include <memory>
#include <string>

#include "framework/gtk/gtk_present.hpp"
#include "framework/rules/address_judgement.hpp"

namespace qv::embedded {
std::string_view gtk_frame_notifications_script();  // gtk/scripts/frame_notifications.js
}  // namespace qv::embedded

namespace qv::framework::gtk {

namespace {

constexpr const char* kNotificationsKey = "qv-page-notifications";

struct Notifications {
  NotificationHook may_notify;
  PageNotificationHook show;
};

bool allowed(const Notifications& notifications, const char* address) {
  return judge_notification_permission(address != nullptr ? std::optional<std::string_view>(address) : std::nullopt,
                                       notifications.may_notify);
}

// The engine asks only for documents of the top document's origin: a frame of another origin is
// refused before it gets here. So the page the view shows is the one asking.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;  // others: the engine's default
  if (allowed(*static_cast<Notifications*>(data), webkit_web_view_get_uri(view))) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

// navigator.permissions: answered with the same rule, so a page reads what a request would give.
gboolean on_query_permission(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer data) {
  if (g_strcmp0(webkit_permission_state_query_get_name(query), "notifications") != 0) return FALSE;
  gchar* origin = webkit_security_origin_to_string(webkit_permission_state_query_get_security_origin(query));
  const bool may = allowed(*static_cast<Notifications*>(data), origin);
  g_free(origin);
  webkit_permission_state_query_finish(query, may ? WEBKIT_PERMISSION_STATE_GRANTED : WEBKIT_PERMISSION_STATE_DENIED);
  return TRUE;
}

// A weak reference to the view, taken out when the notification is clicked.
struct Clicked {
  GWeakRef view;
  WebKitNotification* notification = nullptr;
  Clicked(WebKitWebView* v, WebKitNotification* n) : notification(WEBKIT_NOTIFICATION(g_object_ref(n))) {
    g_weak_ref_init(&view, v);
  }
  ~Clicked() {
    g_weak_ref_clear(&view);
    g_object_unref(notification);
  }
  Clicked(const Clicked&) = delete;
  Clicked& operator=(const Clicked&) = delete;
};

gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer data) {
  const auto& show = static_cast<Notifications*>(data)->show;
  if (!show) return FALSE;
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  auto clicked = std::make_shared<Clicked>(view, notification);
  show(PageNotification{.title = title != nullptr ? title : "", .body = body != nullptr ? body : ""}, [clicked] {
    auto* shown_in = static_cast<WebKitWebView*>(g_weak_ref_get(&clicked->view));
    if (shown_in == nullptr) return;  // its window is gone
    GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(shown_in));
    if (gtk_widget_is_toplevel(window)) present_now(GTK_WINDOW(window));
    webkit_notification_clicked(clicked->notification);
    g_object_unref(shown_in);
  });
  return TRUE;
}

// Page processes learn the home origin's answer as they start, so the page reads it from its first
// script on. Other origins are decided when they ask.
void seed_permissions(WebKitWebContext* context, const Notifications& notifications, const url::Url& home) {
  static bool seeded = false;  // one context per process; its first window decides
  if (seeded) return;
  seeded = true;
  // The engine aborts on an opaque origin in this list (local content's own scheme has one); such a
  // home is decided when it asks, like any other origin.
  if (home.scheme() != "http" && home.scheme() != "https") return;
  const std::string origin = home.origin();
  const bool may = allowed(notifications, origin.c_str());
  struct Seed {
    std::string origin;
    bool may;
  };
  g_signal_connect_data(
      context, "initialize-notification-permissions",
      G_CALLBACK(+[](WebKitWebContext* ctx, gpointer data) {
        const auto* seed = static_cast<const Seed*>(data);
        WebKitSecurityOrigin* home_origin = webkit_security_origin_new_for_uri(seed->origin.c_str());
        GList* list = g_list_append(nullptr, home_origin);
        webkit_web_context_initialize_notification_permissions(ctx, seed->may ? list : nullptr,
                                                               seed->may ? nullptr : list);
        g_list_free(list);
        webkit_security_origin_unref(home_origin);
      }),
      new Seed{origin, may}, [](gpointer data, GClosure*) { delete static_cast<Seed*>(data); },
      static_cast<GConnectFlags>(0));
}

void handle(WebKitWebView* view, const Notifications& decided) {
  auto* notifications = new Notifications(decided);
  g_object_set_data_full(G_OBJECT(view), kNotificationsKey, notifications,
                         [](gpointer data) { delete static_cast<Notifications*>(data); });
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), notifications);
  g_signal_connect(view, "query-permission-state", G_CALLBACK(on_query_permission), notifications);
  g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), notifications);

  const std::string script(embedded::gtk_frame_notifications_script());
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), user_script);
  webkit_user_script_unref(user_script);
}

}  // namespace

void handle_page_notifications(WebKitWebView* view, const NotificationHook& may_notify,
                               const PageNotificationHook& show, const url::Url& home) {
  const Notifications notifications{may_notify, show};
  handle(view, notifications);
  seed_permissions(webkit_web_view_get_context(view), notifications, home);
}

void page_notifications_go_with_opener(WebKitWebView* popup, WebKitWebView* opener) {
  const auto* opener_notifications =
      static_cast<const Notifications*>(g_object_get_data(G_OBJECT(opener), kNotificationsKey));
  handle(popup, opener_notifications != nullptr ? *opener_notifications : Notifications{});
}

}  // namespace qv::framework::gtk
