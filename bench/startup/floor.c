/* The floor: the engine alone. One GTK window, one web view, one URL from the command line; no
 * scripts, no message handlers, no policy. Whatever the program costs beyond this is ours.
 *
 *   bench_floor [--sandbox] [--no-gl] [--profile DIR] URL
 *
 * The two switches make it the engine's own limit on a machine: the floor with the engine settings the
 * program chooses there, set the same way the program sets them.
 *   --sandbox  the web process runs in the engine's sandbox
 *   --no-gl    pages are composited without GL: the hardware-acceleration policy "never", and the
 *              engine's buffer-sharing renderer switched off by its documented environment variable
 *              (before the engine is loaded, keeping a value already set)
 *
 * --profile keeps what the engine stores in DIR across starts, as any program that keeps its user's
 * profile must set it up: the website data (DIR/data) and caches (DIR/cache) of a data manager of its
 * own, and the cookies in a database there (the engine keeps none by itself). Without it the engine's
 * default context is used. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char **argv) {
  gboolean sandbox = FALSE;
  gboolean no_gl = FALSE;
  const char *profile = NULL;
  const char *url = NULL;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--sandbox") == 0) {
      sandbox = TRUE;
    } else if (strcmp(argv[i], "--no-gl") == 0) {
      no_gl = TRUE;
    } else if (strcmp(argv[i], "--profile") == 0 && i + 1 < argc) {
      profile = argv[++i];
    } else if (url == NULL && argv[i][0] != '-') {
      url = argv[i];
    } else {
      url = NULL;
      break;
    }
  }
  if (url == NULL) {
    fprintf(stderr, "usage: %s [--sandbox] [--no-gl] [--profile DIR] URL\n", argv[0]);
    return 2;
  }
  if (no_gl) setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  gtk_init(NULL, NULL);

  WebKitWebContext *context = webkit_web_context_get_default();
  if (profile != NULL) {
    char *data = g_build_filename(profile, "data", NULL);
    char *cache = g_build_filename(profile, "cache", NULL);
    char *cookies = g_build_filename(data, "cookies.sqlite", NULL);
    WebKitWebsiteDataManager *manager =
        webkit_website_data_manager_new("base-data-directory", data, "base-cache-directory", cache, NULL);
    context = webkit_web_context_new_with_website_data_manager(manager);
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager), cookies,
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_object_unref(manager);
    g_free(cookies);
    g_free(cache);
    g_free(data);
  }
  if (sandbox) webkit_web_context_set_sandbox_enabled(context, TRUE);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  /* The program's own window size: every contender lays out and paints the same area. */
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  GtkWidget *view = webkit_web_view_new_with_context(context);
  if (no_gl) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
