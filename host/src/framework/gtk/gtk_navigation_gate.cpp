/*
 * Ties a WebKit context and its views to the page-process module that stops outside loads. The
 * context is given the module's folder and, whenever WebKit announces that page processes are
 * being set up, the home domain. A load the module stopped comes back under a scheme of its own,
 * whose requests end here in an error; the view's "load-failed" handler recovers the original
 * address from it and passes that on.
 */
#include "framework/gtk/gtk_navigation_gate.hpp"

#include <filesystem>
#include <memory>
#include <system_error>

#include "base/diagnostics.hpp"
#include "framework/gtk/gtk_navigation_gate_names.hpp"
#include "framework/rules/navigation_gate.hpp"

namespace qv::framework::gtk {

namespace {

// The home domain, handed to every page process when it starts (the first, and each one after a crash
// or a move of a page to another process).
std::string& gate_domain() {
  // One value for the whole program: a later call for another context replaces it for both.
  static std::string domain;
  return domain;
}

void on_initialize_web_extensions(WebKitWebContext* context, gpointer) {
  webkit_web_context_set_web_extensions_initialization_user_data(context, g_variant_new_string(gate_domain().c_str()));
}

std::filesystem::path gate_folder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without the program's own path neither candidate can be built; the empty path tells the caller
  // there is no module.
  if (error) return {};
  for (const char* relative : {kGateFolderBesideProgram, kGateFolderInstalled}) {
    // For a program in /opt/q/bin the second candidate becomes
    // /opt/q/lib/qorvelan-desktop/web-process, with "bin/.." folded away.
    const std::filesystem::path folder = (program.parent_path() / relative).lexically_normal();
    if (std::filesystem::is_regular_file(folder / kGateModuleName, error)) return folder;
  }
  return {};
}

void on_stopped_load_request(WebKitURISchemeRequest* request, gpointer) {
  GError* error = g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, "stopped before it was sent");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

using StoppedLoadHandler = std::function<void(std::string_view)>;

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError*, gpointer data) {
  const auto address = address_of_stopped_load(uri != nullptr ? uri : "");
  if (!address) return FALSE;
  (*static_cast<const StoppedLoadHandler*>(data))(*address);
  // TRUE ends the signal's emission, so handlers connected later never see this failure.
  return TRUE;
}

void delete_handler(gpointer data, GClosure*) { delete static_cast<StoppedLoadHandler*>(data); }

}  // namespace

void enable_navigation_gate(WebKitWebContext* context, const std::string& home_domain) {
  if (home_domain.empty()) return;
  // Registered before the module is looked for, so the scheme is known to the context even when
  // the lookup fails.
  webkit_web_context_register_uri_scheme(context, std::string(kStoppedLoadScheme).c_str(), &on_stopped_load_request,
                                         nullptr, nullptr);
  const std::filesystem::path folder = gate_folder();
  if (folder.empty()) {
    base::write_line(base::Stream::err, std::string("the navigation gate ") + kGateModuleName +
                                            " is missing: outside loads are judged only at their response");
    return;
  }
  gate_domain() = home_domain;
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(on_initialize_web_extensions), nullptr);
}

void forward_stopped_loads(WebKitWebView* view, std::function<void(std::string_view address)> on_stopped) {
  g_signal_connect_data(view, "load-failed", G_CALLBACK(on_load_failed), new StoppedLoadHandler(std::move(on_stopped)),
                        &delete_handler, GConnectFlags{});
}

}  // namespace qv::framework::gtk
