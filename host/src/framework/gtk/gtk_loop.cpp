// GTK event loop: initialisation, queued work from other threads, the process end when the last
// window has closed.

#include <gtk/gtk.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>

#include "framework/platform.hpp"
#include "framework/gtk/gtk_rendering.hpp"
#include "framework/gtk/gtk_state.hpp"

namespace qv::framework::backend {

namespace {

std::thread::id g_loop_thread;
std::atomic<bool> g_loop_accepts_work{false};

gboolean run_queued(gpointer data) {
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(data));
  (*work)();
  return G_SOURCE_REMOVE;
}

}  // namespace

// Unused: GTK names the windows after the executable, as the installed desktop entry runs it.
tl::expected<void, std::string> initialise(std::string_view /*identifier*/) {
  // A reader that went away must not kill the program with SIGPIPE; writes just fail.
  std::signal(SIGPIPE, SIG_IGN);
  gtk::prepare_engine_rendering();
  if (!gtk_init_check(nullptr, nullptr)) {
    return tl::unexpected(std::string("cannot open a display for the windowing system"));
  }
  g_loop_thread = std::this_thread::get_id();
  g_loop_accepts_work = true;
  return {};
}

bool on_loop_thread() { return std::this_thread::get_id() == g_loop_thread; }

bool post_to_loop(std::function<void()> work) {
  if (!g_loop_accepts_work) return false;
  auto* owned = new std::function<void()>(std::move(work));
  // Always queued, even on the loop thread; sources of one priority run in the order added.
  g_idle_add_full(G_PRIORITY_DEFAULT, &run_queued, owned, nullptr);
  return true;
}

void run_loop(std::function<void()> on_ready) {
  auto* ready = new std::function<void()>(std::move(on_ready));
  g_idle_add_full(G_PRIORITY_HIGH, &run_queued, ready, nullptr);
  gtk_main();
  g_loop_accepts_work = false;
  std::exit(0);
}

}  // namespace qv::framework::backend

namespace qv::framework::gtk {

void last_window_closed() { gtk_main_quit(); }

}  // namespace qv::framework::gtk
