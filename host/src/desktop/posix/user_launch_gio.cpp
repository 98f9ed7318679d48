/*
 * Builds what a launched program inherits, as a GIO launch context or an environment array, minus
 * the names in base::program_variables(); this process's own environment stays unchanged.
 */
#include "desktop/posix/user_launch_gio.hpp"

#include "base/program_environment.hpp"

namespace qv::desktop {

LaunchContextPtr user_launch_context() {
  LaunchContextPtr context(g_app_launch_context_new());
  for (const auto& name : base::program_variables()) g_app_launch_context_unsetenv(context.get(), name.c_str());
  return context;
}

EnvironmentPtr user_environment() {
  gchar** environment = g_get_environ();
  // Unsetting may return a different array, so the result replaces the old pointer.
  for (const auto& name : base::program_variables()) environment = g_environ_unsetenv(environment, name.c_str());
  return EnvironmentPtr(environment);
}

}  // namespace qv::desktop
