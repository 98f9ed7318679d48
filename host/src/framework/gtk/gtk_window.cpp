// GTK window with a WebKitGTK web view.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "framework/platform.hpp"
#include "framework/window/native_window.hpp"
#include "framework/bridge/host.hpp"
#include "framework/gtk/gtk_downloads.hpp"
#include "framework/gtk/gtk_page_notifications.hpp"
#include "framework/gtk/gtk_page_failures.hpp"
#include "framework/gtk/gtk_present.hpp"
#include "framework/gtk/gtk_state.hpp"
#include "framework/gtk/gtk_view_policy.hpp"
#include "framework/gtk/gtk_webview.hpp"
#include "framework/gtk/gtk_window_content.hpp"

namespace qv::framework::backend {

struct NativeWindow {
  GtkWindow* window = nullptr;  // null once the user has closed it
  WebKitWebView* view = nullptr;
  std::unique_ptr<gtk::ViewBridge> bridge;  // the view points at it while the window exists
  std::unique_ptr<gtk::PageFailureWatch> recovery;  // crash and load-failure handling of the view
};

namespace {

// The framework owns every open window until the user closes it, whatever handles exist.
std::vector<std::shared_ptr<NativeWindow>>& open_windows() {
  static std::vector<std::shared_ptr<NativeWindow>> windows;
  return windows;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* native = static_cast<NativeWindow*>(data);
  if (native->view != nullptr) {
    gtk::detach_view_bridge(native->view);  // late requests find no bridge
  }
  native->recovery.reset();  // no retry outlives the window
  native->window = nullptr;
  native->view = nullptr;
  auto& windows = open_windows();
  std::erase_if(windows, [native](const auto& w) { return w.get() == native; });
  if (windows.empty()) gtk::last_window_closed();
}

void set_window_icon(GtkWindow* window, const definition::WindowIcon& icon) {
  if (icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4 || icon.rgba.empty()) return;
  GBytes* bytes = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  g_bytes_unref(bytes);
  gtk_window_set_icon(window, pixbuf);
  g_object_unref(pixbuf);
}

void apply_limits(GtkWindow* window, const SizeLimits& limits) {
  GdkGeometry geometry{};
  int mask = 0;
  if (limits.min) {
    geometry.min_width = static_cast<int>(limits.min->width);
    geometry.min_height = static_cast<int>(limits.min->height);
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (limits.max) {
    geometry.max_width = static_cast<int>(limits.max->width);
    geometry.max_height = static_cast<int>(limits.max->height);
    mask |= GDK_HINT_MAX_SIZE;
  }
  if (mask != 0) gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(mask));
}

void centre_on_primary_monitor(GtkWindow* window, const WindowOptions& options) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle whole{};
  GdkRectangle work{};
  gdk_monitor_get_geometry(monitor, &whole);
  gdk_monitor_get_workarea(monitor, &work);
  // GTK positions and sizes are already in logical units, so the scale here is 1. The window
  // manager's frame is unknown before the window is mapped: nothing is added for it.
  const PhysicalPoint corner = centred_position({
      .monitor = {whole.x, whole.y, whole.width, whole.height},
      .work_area = Rect{work.x, work.y, work.width, work.height},
      .scale = 1.0,
      .inner = options.inner_size,
      .limits = options.limits,
      .frame = std::nullopt,
  });
  gtk_window_move(window, corner.x, corner.y);
}

}  // namespace

tl::expected<std::shared_ptr<NativeWindow>, std::string> create_window(const WindowOptions& options,
                                                                        const WindowServices& services) {
  auto web_context = gtk::shared_web_context(options.environment, options.home_domain);
  if (!web_context) return tl::unexpected(web_context.error());

  auto native = std::make_shared<NativeWindow>();
  native->bridge = std::make_unique<gtk::ViewBridge>(gtk::ViewBridge{
      .window_label = options.label,
      .webview_label = options.label,
      .window_address = options.address,
      .page_call_sink = services.page_call_sink,
      .content = services.content,
  });

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The page bridge goes first, so plug-in and window scripts can use it. The script-message channel
  // answers several times faster than the scheme POST, and text messages travel faster than objects.
  std::vector<InitScript> scripts{
      {bridge_document_script(options.label, services.call_key, {.first = true, .as_text = true}), true}};
  scripts.insert(scripts.end(), options.init_scripts.begin(), options.init_scripts.end());
  for (const auto& script : scripts) {
    WebKitUserScript* user_script = webkit_user_script_new(
        script.source.c_str(),
        script.top_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
  }
  // Audio and video may start without a user gesture.
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", *web_context, "user-content-manager",
                                            content, "website-policies", policies, nullptr));
  g_object_unref(policies);
  gtk::apply_view_settings(view);
  // Every window.open reaches the new-window hook, which refuses those the learner did not ask for (with a
  // line, where the engine would refuse them silently).
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(view), TRUE);
  gtk::attach_view_bridge(view, content, native->bridge.get());
  g_object_unref(content);

  native->view = view;
  gtk::judge_view(view, std::make_shared<const gtk::ViewPolicy>(gtk::ViewPolicy{options.on_navigation, options.on_new_window}));
  gtk::tell_downloads_to(view, options.on_download_ended);
  gtk::handle_page_notifications(view, options.on_notification_permission, options.on_page_notification, options.address);
  native->recovery = std::make_unique<gtk::PageFailureWatch>(view, std::string(options.address.href()),
                                                         options.on_web_process_gone, options.on_load_failed);
  // The first load starts the engine's processes (sandbox, network, page), which then start up while
  // this thread builds the window: nothing in the load waits for the window.
  webkit_web_view_load_uri(view, std::string(options.address.href()).c_str());

  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, options.title.c_str());
  const PhysicalSize size = to_physical(options.inner_size, options.limits, 1.0);
  gtk_window_set_default_size(window, size.width, size.height);
  apply_limits(window, options.limits);
  gtk_window_set_resizable(window, options.resizable ? TRUE : FALSE);
  set_window_icon(window, services.context->default_window_icon);
  if (options.centred) centre_on_primary_monitor(window, options);
  gtk_container_add(GTK_CONTAINER(window), gtk::window_content(window, view, options.words));

  native->window = window;
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), native.get());
  open_windows().push_back(native);

  if (options.fullscreen) gtk_window_fullscreen(window);
  if (options.visible) gtk_widget_show(GTK_WIDGET(window));
  return native;
}

tl::expected<void, std::string> show_window(NativeWindow& native) {
  if (native.window == nullptr) return tl::unexpected(std::string("the window has been closed"));
  gtk_widget_show(GTK_WIDGET(native.window));
  return {};
}

tl::expected<void, std::string> focus_window(NativeWindow& native) {
  if (native.window == nullptr) return tl::unexpected(std::string("the window has been closed"));
  GtkWidget* widget = GTK_WIDGET(native.window);
  if (!gtk_widget_get_visible(widget) || gtk_window_is_active(native.window)) return {};
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  if (gdk_window != nullptr && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED) != 0) return {};
  gtk::present_now(native.window);
  return {};
}

tl::expected<WindowState, std::string> window_state(NativeWindow& native) {
  if (native.window == nullptr) return tl::unexpected(std::string("the window has been closed"));
  GtkWidget* widget = GTK_WIDGET(native.window);
  const char* title = gtk_window_get_title(native.window);
  int width = 0;
  int height = 0;
  gtk_window_get_size(native.window, &width, &height);
  const int scale = gtk_widget_get_scale_factor(widget);
  return WindowState{
      .title = title != nullptr ? title : "",
      .visible = gtk_widget_get_visible(widget) != FALSE,
      .focused = gtk_window_is_active(native.window) != FALSE,
      .resizable = gtk_window_get_resizable(native.window) != FALSE,
      .scale = static_cast<double>(scale),
      .inner_size = {width * scale, height * scale},
  };
}

}  // namespace qv::framework::backend
