// Stand-in for the desktop's notification service and file manager on a test's own session bus.
//
//   qv_desktop_services_standin RECORD_FILE [--activated]
//
// Owns org.freedesktop.Notifications and org.freedesktop.FileManager1, appends one JSON object per
// notification and per ShowItems call to RECORD_FILE (one per line), prints "ready" once both names are
// owned, and reads commands on standard input:
//   invoke <id> <action>   emits ActionInvoked(id, action) as the service does when a button is pressed
//   hold                   leaves ShowItems calls unanswered from now on, as a file manager that is slow to start
//   release                answers the ShowItems calls held, and the later ones at once
// Ends when standard input closes. Started by the bus for a call (--activated), it reads no commands
// and ends with its bus.

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The order of the interfaces counts, as main registers them by index. GDBus checks the arguments
// of a call against these signatures before on_method runs, so the format strings in notify_record
// and show_items_record must be changed together with them.
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>)";

// One instance lives on main's stack and reaches every callback as its user data. The callbacks
// all run from the one main loop, so the fields need no lock.
struct Standin {
  std::string record_path;
  GDBusConnection* bus = nullptr;
  GMainLoop* loop = nullptr;
  // Starts at 1 because zero is not a valid notification id in the protocol.
  guint next_id = 1;
  int names_owned = 0;
  bool holding = false;
  // Each entry still owes its caller a reply. Replying uses up the invocation, so an answered one
  // must not stay in the list.
  std::vector<GDBusMethodInvocation*> held;  // ShowItems calls not answered yet
};

std::string json_text(const char* text) {
  std::string out = "\"";
  for (const char* c = text; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (*c == '"' || *c == '\\') {
      out += '\\';
      out += *c;
    } else if (byte < 0x20) {
      // An escape is six characters and the closing null, which fits in eight.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += *c;
    }
  }
  return out + "\"";
}

std::string json_list(GVariantIter* items) {
  std::string out = "[";
  // "&s" lends the string without a copy, so nothing is freed in the loop. An output longer than
  // the opening bracket means that an item came before, and a comma is due.
  const char* item = nullptr;
  while (g_variant_iter_next(items, "&s", &item)) out += (out.size() > 1 ? "," : "") + json_text(item);
  return out + "]";
}

// One JSON object per line.
void record(const Standin& standin, const std::string& line) {
  // Opened and closed for each line, so the line has been handed to the system before the D-Bus
  // reply goes out. If the file cannot be opened the line is dropped and the caller still gets its
  // reply.
  FILE* file = std::fopen(standin.record_path.c_str(), "a");
  if (file == nullptr) return;
  std::fprintf(file, "%s\n", line.c_str());
  std::fclose(file);
}

std::string notify_record(guint id, GVariant* parameters) {
  const char *app_name, *app_icon, *summary, *body;
  guint32 replaces = 0;
  gint32 timeout = 0;
  GVariantIter* actions = nullptr;
  GVariant* hints = nullptr;
  // The "&s" strings point into parameters and are not freed, while "as" and "@a{sv}" hand over an
  // iterator and a reference that are released below. The format must cover all the arguments, so
  // replaces and timeout are read although the record leaves them out.
  g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app_name, &replaces, &app_icon, &summary, &body, &actions,
                &hints, &timeout);
  // The lookup leaves entry alone when the hint is missing or is not a string, and the record then
  // holds an empty text.
  const char* entry = "";
  g_variant_lookup(hints, "desktop-entry", "&s", &entry);
  std::string line = "{\"kind\":\"notify\",\"id\":" + std::to_string(id) + ",\"app_name\":" + json_text(app_name) +
                     ",\"app_icon\":" + json_text(app_icon) + ",\"summary\":" + json_text(summary) +
                     ",\"body\":" + json_text(body) + ",\"actions\":" + json_list(actions) +
                     ",\"desktop_entry\":" + json_text(entry) + "}";
  // Released only now that the line is built, since entry points into the data of hints.
  g_variant_iter_free(actions);
  g_variant_unref(hints);
  return line;
}

std::string show_items_record(GVariant* parameters) {
  GVariantIter* uris = nullptr;
  const char* startup = nullptr;
  g_variant_get(parameters, "(as&s)", &uris, &startup);
  std::string line = "{\"kind\":\"show-items\",\"uris\":" + json_list(uris) + "}";
  g_variant_iter_free(uris);
  return line;
}

// Serves both interfaces. A call is recorded before it is answered, so a test that has its reply
// can read the record at once. Each invocation gets one reply, either here or from the "release"
// command.
void on_method(GDBusConnection*, const char*, const char*, const char* interface, const char* method,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* standin = static_cast<Standin*>(data);
  if (g_strcmp0(method, "GetCapabilities") == 0) {
    // "^as" reads the array up to a null pointer, so the last element must stay.
    const char* capabilities[] = {"actions", "body", "body-markup", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
  } else if (g_strcmp0(method, "Notify") == 0) {
    // Every call gets a new id, even one that asks to replace an earlier notification.
    const guint id = standin->next_id++;
    record(*standin, notify_record(id, parameters));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else if (g_strcmp0(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "standin", "qorvelan-tests", "1", "1.2"));
  } else if (g_strcmp0(interface, "org.freedesktop.FileManager1") == 0 && g_strcmp0(method, "ShowItems") == 0) {
    record(*standin, show_items_record(parameters));
    // A held call is already on record, so a test can see that it arrived while the program still
    // waits for the answer.
    if (standin->holding) {
      standin->held.push_back(invocation);
    } else {
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  } else {
    // CloseNotification ends up here and gets an empty reply.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

// Handles one line per call. TRUE keeps the watch, FALSE removes it. A known command prints its
// word only after it has taken effect, so a test can wait for that word; other lines are ignored
// without an answer.
gboolean on_command(GIOChannel* channel, GIOCondition, gpointer data) {
  auto* standin = static_cast<Standin*>(data);
  gchar* line = nullptr;
  gsize length = 0;
  const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
    g_main_loop_quit(standin->loop);
    return FALSE;
  }
  guint id = 0;
  // The scan takes at most 127 characters, which leaves room for the null, and stops at a blank:
  // "invoke 3 default" gives 3 and "default".
  char action[128] = {0};
  // The line still carries its newline, so only its start is compared.
  if (line != nullptr && std::strncmp(line, "hold", 4) == 0) {
    standin->holding = true;
    std::printf("holding\n");
    std::fflush(stdout);
  } else if (line != nullptr && std::strncmp(line, "release", 7) == 0) {
    standin->holding = false;
    for (GDBusMethodInvocation* invocation : standin->held) g_dbus_method_invocation_return_value(invocation, nullptr);
    standin->held.clear();
    // Replies are only queued until the flush. Without it a test could read "released" before they
    // have left the process.
    g_dbus_connection_flush_sync(standin->bus, nullptr, nullptr);
    std::printf("released\n");
    std::fflush(stdout);
  } else if (line != nullptr && std::sscanf(line, "invoke %u %127s", &id, action) == 2) {
    // No destination is given, so the signal is broadcast to whoever subscribed to it.
    g_dbus_connection_emit_signal(standin->bus, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", "ActionInvoked",
                                  g_variant_new("(us)", id, action), nullptr);
    g_dbus_connection_flush_sync(standin->bus, nullptr, nullptr);
    std::printf("invoked\n");
    std::fflush(stdout);
  }
  g_free(line);
  return TRUE;
}

void on_name_acquired(GDBusConnection*, const char*, gpointer data) {
  auto* standin = static_cast<Standin*>(data);
  if (++standin->names_owned == 2) {
    std::printf("ready\n");
    std::fflush(stdout);
  }
}

// Since names are requested without queueing, one that already has an owner is reported here, and
// the loop ends instead of waiting for it.
void on_name_lost(GDBusConnection*, const char* name, gpointer data) {
  std::fprintf(stderr, "standin: could not own %s\n", name);
  g_main_loop_quit(static_cast<Standin*>(data)->loop);
}

}  // namespace

int main(int argc, char** argv) {
  const bool activated = argc == 3 && std::strcmp(argv[2], "--activated") == 0;
  if (argc != 2 && !activated) {
    std::fprintf(stderr, "usage: %s RECORD_FILE [--activated]\n", argv[0]);
    return 2;
  }
  Standin standin;
  standin.record_path = argv[1];
  standin.loop = g_main_loop_new(nullptr, FALSE);
  GError* error = nullptr;
  // Started by the bus, the bus that started it is the one to serve.
  standin.bus = g_bus_get_sync(activated ? G_BUS_TYPE_STARTER : G_BUS_TYPE_SESSION, nullptr, &error);
  if (standin.bus == nullptr) {
    std::fprintf(stderr, "standin: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable = {&on_method, nullptr, nullptr, {}};
  // Both objects are registered before any name is requested, so a call sent as soon as a name
  // appears finds its object.
  g_dbus_connection_register_object(standin.bus, "/org/freedesktop/Notifications", node->interfaces[0], &vtable,
                                    &standin, nullptr, nullptr);
  g_dbus_connection_register_object(standin.bus, "/org/freedesktop/FileManager1", node->interfaces[1], &vtable,
                                    &standin, nullptr, nullptr);
  for (const char* name : {"org.freedesktop.Notifications", "org.freedesktop.FileManager1"}) {
    g_bus_own_name_on_connection(standin.bus, name, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, &on_name_acquired,
                                 &on_name_lost, &standin, nullptr);
  }
  GIOChannel* input = activated ? nullptr : g_io_channel_unix_new(0);
  // The hang-up condition wakes on_command when the other end closes the pipe; its read then meets
  // the end of input and quits the loop.
  if (input != nullptr) g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), &on_command, &standin);
  g_main_loop_run(standin.loop);
  if (input != nullptr) g_io_channel_unref(input);
  g_dbus_node_info_unref(node);
  g_object_unref(standin.bus);
  return 0;
}
