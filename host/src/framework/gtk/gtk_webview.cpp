// WebKitGTK web context, settings and the host side of the page bridge.

#include "framework/gtk/gtk_webview.hpp"

#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "base/diagnostics.hpp"
#include "base/os_error.hpp"
#include "framework/bridge/host.hpp"
#include "framework/commands/call_repeats.hpp"
#include "framework/gtk/gtk_downloads.hpp"
#include "framework/gtk/gtk_engine_space.hpp"
#include "framework/gtk/gtk_navigation_gate.hpp"
#include "framework/gtk/gtk_request.hpp"
#include "framework/gtk/gtk_rendering.hpp"

namespace qv::embedded {
// Builds the one web context that the windows share, and answers what their pages send to the
// host. A page call arrives either as a request to the bridge scheme or as a script message; both
// paths look up the view's ViewBridge, stamp the call with the host's own record of the caller,
// and pass it to the page call sink with a responder. Content scheme requests are answered from
// the same bridge. The context must exist before a view is made, and attach_view_bridge must run
// before that view's pages can be answered; after detach_view_bridge the handlers find null and
// decline.
std::string_view gtk_message_poster_script();  // gtk/scripts/message_poster.js
}  // namespace qv::embedded

namespace qv::framework::gtk {

namespace {

constexpr const char* kViewBridgeKey = "qv-view-bridge";

// Gives null for a null view, for one that never had a bridge attached (a popup, for example) and
// for one already detached, so callers must test the result.
ViewBridge* bridge_of(WebKitWebView* view) {
  return view == nullptr ? nullptr : static_cast<ViewBridge*>(g_object_get_data(G_OBJECT(view), kViewBridgeKey));
}

// The address is the view's top-level one, even when a frame inside the page made the call; it is
// empty while the view has none.
std::string current_page_address(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr ? uri : "";
}

// ---- bridge scheme: the POST transport -------------------------------------------------------

void on_bridge_request(WebKitURISchemeRequest* request, gpointer) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  ViewBridge* bridge = bridge_of(view);
  // Takes over the request before the bridge is tested, so that the refusal and the real answer
  // both go through the same object.
  PendingSchemeRequest pending(request);
  std::string origin = request_origin(request);
  if (bridge == nullptr || !bridge->page_call_sink) {
    pending.finish(bridge_unavailable_response());
    return;
  }
  PageCall call = call_from_scheme_request(request);
  // The caller's address, labels and document number come from the view and its bridge, not from
  // what the page wrote in the request.
  stamp_caller(call, current_page_address(view), bridge->window_label, bridge->webview_label, bridge->document);
  // Ownership of the pending request moves into the responder, so the sink may answer after this
  // handler has returned; `pending` must not be used below this line.
  bridge->page_call_sink(std::move(call), make_scheme_responder(std::move(pending), std::move(origin)));
}

// ---- content scheme: the built-in front-end ---------------------------------------------------

void on_content_request(WebKitURISchemeRequest* request, gpointer) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  ViewBridge* bridge = bridge_of(view);
  PendingSchemeRequest pending(request);
  if (bridge == nullptr || !bridge->content) {
    pending.finish(not_found_response());
    return;
  }
  // Answered before the handler returns, unlike a page call. Only the path is passed on, so a
  // query in the address does not reach the content handler.
  pending.finish(bridge->content(webkit_uri_scheme_request_get_path(request), bridge->window_address));
}

// ---- script message with reply: the message transport ----------------------------------------

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  ViewBridge* bridge = bridge_of(view);
  // FALSE tells the engine that the message was not handled here; `reply` is left untouched.
  if (bridge == nullptr || !bridge->page_call_sink) return FALSE;
  PageCall call = call_from_script_message(value);
  stamp_caller(call, current_page_address(view), bridge->window_label, bridge->webview_label, bridge->document);
  // The reply value has to be made in a JavaScript context, so the responder gets the one the
  // message came from.
  bridge->page_call_sink(std::move(call), make_message_responder(reply, jsc_value_get_context(value)));
  return TRUE;
}

tl::expected<std::string, std::string> ensure_folder(const std::string& path) {
  // An existing folder counts as success and keeps its permissions; 0700 applies only to folders
  // made here.
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0) {
    return tl::unexpected("cannot create the folder " + path + ": " + base::last_os_error_text());
  }
  return path;
}

}  // namespace

tl::expected<WebKitWebContext*, std::string> shared_web_context(const WebViewEnvironment& environment,
                                                                const std::string& home_domain) {
  // One profile per process: the first window's environment decides it.
  static WebKitWebContext* context = nullptr;
  // Later calls return here without looking at their arguments. A failed call leaves `context`
  // null, so the next one starts over.
  if (context != nullptr) return context;

  if (environment.data_folder.empty()) return tl::unexpected(std::string("the window has no profile folder"));
  if (auto room = check_engine_space(); !room) return tl::unexpected(room.error());
  auto data_dir = ensure_folder(environment.data_folder);
  if (!data_dir) return tl::unexpected(data_dir.error());
  // With a data folder of /p/data and no cache folder, the cache goes to /p/data/cache.
  std::string cache_dir = environment.cache_folder.empty() ? *data_dir + "/cache" : environment.cache_folder;
  if (auto made = ensure_folder(cache_dir); !made) return tl::unexpected(made.error());

  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir->c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  context = webkit_web_context_new_with_website_data_manager(manager);
  // The data folders alone keep web storage but not persistent cookies; the sign-in needs those.
  const std::string cookies = *data_dir + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                               cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  // The context holds its own reference to the manager. The context itself is never released: it
  // lives as long as the process.
  g_object_unref(manager);

  // The sandbox has to be chosen before the context starts its first web process, hence here and
  // not per window.
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  enable_navigation_gate(context, home_domain);
  save_downloads_in_download_folder(context, *data_dir, environment.download_naming);
  if (!environment.language.empty()) {
    const char* languages[] = {environment.language.c_str(), nullptr};
    webkit_web_context_set_preferred_languages(context, languages);
  }

  // One registration serves all windows, so the handlers get no user data and find their window
  // through the request's view.
  webkit_web_context_register_uri_scheme(context, std::string(kBridgeScheme).c_str(), &on_bridge_request, nullptr,
                                         nullptr);
  webkit_web_context_register_uri_scheme(context, std::string(kContentScheme).c_str(), &on_content_request, nullptr,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const std::string_view scheme : {kBridgeScheme, kContentScheme}) {
    const std::string s(scheme);
    // Secure: reachable from the https service page without mixed-content blocking.
    webkit_security_manager_register_uri_scheme_as_secure(security, s.c_str());
    // Lets pages of another origin fetch from the scheme under the usual CORS checks, where the
    // engine would otherwise refuse the scheme itself.
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, s.c_str());
  }
  return context;
}

namespace {

// A committed load is a new document (a same-document navigation commits nothing).
void on_document_committed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (ViewBridge* bridge = bridge_of(view); bridge != nullptr && event == WEBKIT_LOAD_COMMITTED) {
    // Reloading the same address also gets a new number, so calls from the old and the new
    // document can be told apart.
    bridge->document = new_document_number();
  }
}

}  // namespace

void attach_view_bridge(WebKitWebView* view, WebKitUserContentManager* content, ViewBridge* bridge) {
  // Numbered already here, so that a call stamped before the first commit does not carry the
  // default 0.
  bridge->document = new_document_number();
  g_object_set_data(G_OBJECT(view), kViewBridgeKey, bridge);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_document_committed), nullptr);
  const std::string handler(kMessageHandlerName);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr);
  const std::string signal = "script-message-with-reply-received::" + handler;
  // The signal comes from the content manager and does not name a view, so the view is passed as
  // the data.
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_bridge_message), view);
}

namespace {

// Zoom is not offered: any change of the zoom level (keys, Ctrl+wheel, gestures) is undone.
void on_zoom_changed(WebKitWebView* view, GParamSpec*, gpointer) {
  // Setting the level notifies again: 1.2 is set to 1.0, the nested call sees 1.0 and stops there.
  if (webkit_web_view_get_zoom_level(view) != 1.0) webkit_web_view_set_zoom_level(view, 1.0);
}

gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer) {
  // Ctrl+wheel would zoom; keep it from the engine.
  return (event->state & GDK_CONTROL_MASK) != 0 ? TRUE : FALSE;
}

// The engine opens a connection to a link's host as a link it follows itself is clicked, before any hook
// has judged where the link leads (over https the handshake names the host): switched off. The same
// switch turns off <link rel=preconnect>. Without it, one line says that clicks may reach outside hosts.
void switch_off_link_preconnect(WebKitSettings* settings) {
  constexpr const char* kLinkPreconnect = "LinkPreconnect";
  // The list is owned here and released after the loop; the features read from it are borrowed.
  WebKitFeatureList* features = webkit_settings_get_all_features();
  bool found = false;
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), kLinkPreconnect) != 0) continue;
    webkit_settings_set_feature_enabled(settings, feature, FALSE);
    found = true;
  }
  webkit_feature_list_unref(features);
  static bool told = false;
  // `told` is exchanged only when the switch is missing, so the line is written at most once per
  // process, however many views are set up.
  if (!found && !std::exchange(told, true)) {
    base::write_line(base::Stream::err, std::string("this engine has no switch named ") + kLinkPreconnect +
                                            ": a click on a link may connect to its host before it is judged");
  }
}

}  // namespace

// Only the pointer is cleared: the bridge stays its owner's to free, and the signal handlers stay
// connected but find null.
void detach_view_bridge(WebKitWebView* view) { g_object_set_data(G_OBJECT(view), kViewBridgeKey, nullptr); }

// A popup shares its opener's settings object, so for it the settings are merely set again; the
// zoom and scroll handlers belong to the view, which is why it needs this call too. Call it once
// per view, or the handlers are connected twice.
void apply_view_settings(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  switch_off_link_preconnect(settings);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);  // no inspector by key or menu
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, kWriteConsoleToStdout ? TRUE : FALSE);
  if (machine_rendering() == Rendering::software) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  g_signal_connect(view, "notify::zoom-level", G_CALLBACK(on_zoom_changed), nullptr);
  g_signal_connect(view, "scroll-event", G_CALLBACK(on_scroll), nullptr);
}

}  // namespace qv::framework::gtk

namespace qv::framework::backend {

std::string_view message_poster_script() { return embedded::gtk_message_poster_script(); }

std::string scheme_base_address(std::string_view scheme) {
  // WebKitGTK serves registered schemes under their own names.
  return std::string(scheme) + "://localhost/";
}

}  // namespace qv::framework::backend
