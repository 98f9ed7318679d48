// Linux: the first copy owns the program's name on the session bus and a lock on the profile folder.
// A later launch asks the owner over the bus; when the owner does not answer in time, or there is no
// bus, the lock alone decides, so the profile is never opened twice. On a file system that keeps no
// locks the bus alone decides.

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "base/diagnostics.hpp"
#include "base/os_error.hpp"
#include "framework/rules/instance_lock.hpp"
#include "framework/single_instance.hpp"

namespace qv::framework {

namespace {

constexpr const char* kLockFileName = "instance.lock";
constexpr const char* kInterface = "uz.qorvelan.Instance";
constexpr const char* kIntrospection =
    "<node><interface name='uz.qorvelan.Instance'>"
    "<method name='Request'><arg type='s' name='request' direction='in'/>"
    "<arg type='s' name='data_folder' direction='in'/><arg type='b' name='taken' direction='out'/></method>"
    "</interface></node>";
constexpr guint32 kRequestNameDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;

// The descriptor stays open, and the lock held, until the process ends.
tl::expected<FolderLock, std::string> lock_folder(const std::string& folder) {
  static int held = -1;
  if (held >= 0) return FolderLock::taken;
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    return tl::unexpected("cannot create the profile folder " + folder + ": " + base::last_os_error_text());
  }
  const std::string path = folder + "/" + kLockFileName;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return tl::unexpected("cannot open " + path + ": " + base::last_os_error_text());
  FolderLock lock = FolderLock::taken;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) {
      ::close(fd);
      return FolderLock::held_elsewhere;
    }
    base::write_line(base::Stream::err, lock_unavailable_line(path, base::os_error_text(error)));
    lock = FolderLock::unavailable;
  }
  held = fd;  // kept either way: asked again, this process answers as the one that runs
  return lock;
}

std::string object_path(const std::string& name) {
  std::string path = "/" + name;
  for (char& c : path) {
    if (c == '.') c = '/';
    else if (c == '-') c = '_';
  }
  return path;
}

struct Served {
  std::string data_folder;
  std::function<void(std::string_view)> on_request;
};

void on_method_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
                    GDBusMethodInvocation* invocation, gpointer data) {
  const auto* served = static_cast<const Served*>(data);
  if (g_strcmp0(method, "Request") != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
    return;
  }
  const char* request = nullptr;
  const char* folder = nullptr;
  g_variant_get(parameters, "(&s&s)", &request, &folder);
  // A launch with another profile folder is not ours to take; it runs on its own.
  const bool taken = served->data_folder == folder;
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", taken));
  if (taken && served->on_request) served->on_request(request);
}

// Serves later launches' requests for as long as the process lives (on the loop thread's context).
bool serve_requests(GDBusConnection* bus, const InstanceOptions& options) {
  static const GDBusInterfaceVTable vtable{&on_method_call, nullptr, nullptr, {}};
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  if (node == nullptr) return false;
  auto* served = new Served{options.data_folder, options.on_request};  // lives as long as the process
  const guint id = g_dbus_connection_register_object(bus, object_path(options.name).c_str(), node->interfaces[0],
                                                     &vtable, served, nullptr, nullptr);
  g_dbus_node_info_unref(node);
  return id != 0;
}

// The bus's answer to asking for the name, or 0 when it gave none.
guint32 request_name(GDBusConnection* bus, const InstanceOptions& options) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", options.name.c_str(), kRequestNameDoNotQueue), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, static_cast<int>(options.answer_timeout.count()), nullptr, nullptr);
  if (reply == nullptr) return 0;
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  return answer;
}

// True when the running copy took the request within the time allowed.
bool hand_over(GDBusConnection* bus, const InstanceOptions& options) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, options.name.c_str(), object_path(options.name).c_str(), kInterface, "Request",
      g_variant_new("(ss)", options.request.c_str(), options.data_folder.c_str()), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<int>(options.answer_timeout.count()), nullptr, nullptr);
  if (reply == nullptr) return false;
  gboolean taken = FALSE;
  g_variant_get(reply, "(b)", &taken);
  g_variant_unref(reply);
  return taken != FALSE;
}

// A session has a bus when it names one or keeps one in the user's runtime folder. Without either, the
// bus library would start one of its own, which outlives the program; the lock serves alone then.
bool session_has_bus() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const std::string socket = std::string(g_get_user_runtime_dir()) + "/bus";
  return g_file_test(socket.c_str(), G_FILE_TEST_EXISTS);
}

tl::expected<InstanceClaim, std::string> claim_by_lock(const InstanceOptions& options) {
  auto lock = lock_folder(options.data_folder);
  if (!lock) return tl::unexpected(lock.error());
  return framework::claim_by_lock(*lock);
}

}  // namespace

tl::expected<InstanceClaim, std::string> claim_instance(const InstanceOptions& options) {
  if (!session_has_bus()) return claim_by_lock(options);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);  // shared; kept for the process
  if (bus == nullptr) return claim_by_lock(options);

  // Served before the name is taken, so a launch that finds the name always finds the service too.
  const bool serving = serve_requests(bus, options);
  const guint32 answer = serving ? request_name(bus, options) : 0;
  if (answer == kPrimaryOwner || answer == kAlreadyOwner) return claim_by_lock(options);
  if (answer != 0 && hand_over(bus, options)) return InstanceClaim::handed_over;
  return claim_by_lock(options);
}

}  // namespace qv::framework
