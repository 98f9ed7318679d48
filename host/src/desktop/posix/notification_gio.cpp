// Notifications through the desktop's notification service (org.freedesktop.Notifications on the
// session bus, which starts it on demand). Nothing here waits: the connection, the calls, their answers
// and the service's signals all arrive on the loop.

#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "definition/identity.hpp"
#include "desktop/notification.hpp"
#include "desktop/posix/session_bus_gio.hpp"

namespace qv::desktop {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// Long enough for a service the session starts for this call.
constexpr int kCallTimeoutMs = 25000;
// Notifications whose actions are still listened for; the oldest are forgotten beyond this.
constexpr std::size_t kRememberedNotices = 32;

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct PendingNotice {
  Notice notice;
  NoticeActionPicked picked;
  NoticeShown shown;
};

// The connection once made, the notices asked for while it is being made, and the action handlers of
// shown notifications.
struct NoticeService {
  GDBusConnection* bus = nullptr;
  bool connecting = false;
  std::vector<std::unique_ptr<PendingNotice>> waiting;
  std::map<std::uint32_t, NoticeActionPicked> picked_by_id;
};

NoticeService& service() {
  static NoticeService instance;
  return instance;
}

void on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal, GVariant* parameters,
               gpointer) {
  auto& handlers = service().picked_by_id;
  if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const char* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    if (auto found = handlers.find(id); found != handlers.end() && found->second) {
      const NoticeActionPicked picked = found->second;  // the handler may show a new notice
      picked(action);
    }
  } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 id = 0;
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    handlers.erase(id);
  }
}

void ask(GDBusConnection* bus, std::unique_ptr<PendingNotice> pending);

void on_connected(GObject*, GAsyncResult* result, gpointer) {
  NoticeService& state = service();
  state.connecting = false;
  GError* raw = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &raw);
  ErrorPtr error(raw);
  auto waiting = std::move(state.waiting);
  state.waiting.clear();
  if (bus == nullptr) {
    const std::string why = error ? error->message : "no session bus";
    for (const auto& pending : waiting) pending->shown(tl::unexpected(why));
    return;
  }
  // Only the service's own signals: its unique name is matched by the bus for the well-known one.
  g_dbus_connection_signal_subscribe(bus, kService, kInterface, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                     &on_signal, nullptr, nullptr);
  state.bus = bus;  // kept for the life of the process, like its subscription
  for (auto& pending : waiting) ask(bus, std::move(pending));
}

// The service's reply, or nothing once the notice has been told why there is none.
GVariant* finish_call(GObject* source, GAsyncResult* result, const PendingNotice& pending) {
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
  ErrorPtr error(raw);
  if (reply == nullptr) {
    pending.shown(tl::unexpected(std::string(error ? error->message : "the notification service did not answer")));
  }
  return reply;
}

void on_notified(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingNotice> pending(static_cast<PendingNotice*>(data));
  GVariant* reply = finish_call(source, result, *pending);
  if (reply == nullptr) return;
  guint32 id = 0;
  g_variant_get(reply, "(u)", &id);
  g_variant_unref(reply);
  auto& handlers = service().picked_by_id;
  if (handlers.size() >= kRememberedNotices) handlers.erase(handlers.begin());
  handlers[id] = std::move(pending->picked);
  pending->shown({});
}

void notify(GDBusConnection* bus, std::unique_ptr<PendingNotice> pending, bool reads_markup) {
  std::string body = pending->notice.body;
  if (reads_markup) {
    gchar* escaped = g_markup_escape_text(body.c_str(), -1);
    body = escaped;
    g_free(escaped);
  }
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  for (const auto& action : pending->notice.actions) {
    g_variant_builder_add(&actions, "s", action.id.c_str());
    g_variant_builder_add(&actions, "s", action.label.c_str());
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  const std::string identifier(definition::kIdentifier);
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(identifier.c_str()));
  const std::string product(definition::kProductName);
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", product.c_str(), 0U, identifier.c_str(),
                                       pending->notice.summary.c_str(), body.c_str(), &actions, &hints, -1);
  g_dbus_connection_call(bus, kService, kPath, kInterface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &on_notified, pending.release());
}

void on_capabilities(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingNotice> pending(static_cast<PendingNotice*>(data));
  GVariant* reply = finish_call(source, result, *pending);
  if (reply == nullptr) return;
  bool reads_markup = false;
  GVariantIter* capabilities = nullptr;
  g_variant_get(reply, "(as)", &capabilities);
  const char* capability = nullptr;
  while (g_variant_iter_next(capabilities, "&s", &capability)) {
    if (g_strcmp0(capability, "body-markup") == 0) reads_markup = true;
  }
  g_variant_iter_free(capabilities);
  g_variant_unref(reply);
  notify(G_DBUS_CONNECTION(source), std::move(pending), reads_markup);
}

// Whether the service reads markup in bodies decides whether text must be escaped. The first call
// also starts a service the session offers but has not started yet.
void ask(GDBusConnection* bus, std::unique_ptr<PendingNotice> pending) {
  g_dbus_connection_call(bus, kService, kPath, kInterface, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                         G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &on_capabilities, pending.release());
}

}  // namespace

void show_notice(const Notice& notice, NoticeActionPicked picked, NoticeShown shown) {
  // Without a bus nothing would start one just for this: the caller's line says it at once.
  if (!session_bus_running()) {
    shown(tl::unexpected(std::string("no session bus")));
    return;
  }
  auto pending = std::make_unique<PendingNotice>(PendingNotice{notice, std::move(picked), std::move(shown)});
  NoticeService& state = service();
  if (state.bus != nullptr) {
    ask(state.bus, std::move(pending));
    return;
  }
  state.waiting.push_back(std::move(pending));
  if (state.connecting) return;
  state.connecting = true;
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, &on_connected, nullptr);
}

}  // namespace qv::desktop
