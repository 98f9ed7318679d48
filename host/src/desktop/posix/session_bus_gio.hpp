#pragma once
// The session bus, where one is already running: nothing here ever starts a bus just for a call.

#include <gio/gio.h>

namespace qv::desktop {

inline bool session_bus_running() {
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return true;
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr) return false;
  gchar* socket = g_build_filename(runtime, "bus", nullptr);
  const bool present = g_file_test(socket, G_FILE_TEST_EXISTS) != FALSE;
  g_free(socket);
  return present;
}

}  // namespace qv::desktop
