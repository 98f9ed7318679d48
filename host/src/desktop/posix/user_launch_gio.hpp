#pragma once
// Programs started for the user (a browser, a file's handler, the file manager) run in the user's
// environment: the variables the program added for its own web engine are taken out again.

#include <gio/gio.h>

#include <memory>

namespace qv::desktop {

struct LaunchContextUnref {
  void operator()(GAppLaunchContext* context) const { g_object_unref(context); }
};
using LaunchContextPtr = std::unique_ptr<GAppLaunchContext, LaunchContextUnref>;

// For GIO's launches of desktop entries and registered handlers.
[[nodiscard]] LaunchContextPtr user_launch_context();

struct EnvironmentFree {
  void operator()(gchar** environment) const { g_strfreev(environment); }
};
using EnvironmentPtr = std::unique_ptr<gchar*, EnvironmentFree>;

// For programs spawned directly.
[[nodiscard]] EnvironmentPtr user_environment();

}  // namespace qv::desktop
