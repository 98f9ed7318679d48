#include "framework/gtk/gtk_navigation_gate.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

#include "base/diagnostics.hpp"

namespace qv::framework::backend {

namespace {

// The home domain and the pages judged, handed to every page process when it starts.
struct GateState {
  std::string home_domain;
  std::vector<guint64> judged_pages;
};

GateState& gate_state() {
  static GateState state;
  return state;
}

// A page process starts for the first load and again after a crash or a move to another process;
// each gets the pages as they are then.
void on_initialize_web_extensions(WebKitWebContext* context, gpointer) {
  const GateState& state = gate_state();
  GVariantBuilder pages;
  g_variant_builder_init(&pages, G_VARIANT_TYPE("at"));
  for (const guint64 page : state.judged_pages) g_variant_builder_add(&pages, "t", page);
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new("(sat)", state.home_domain.c_str(), &pages));
}

std::filesystem::path gate_folder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  for (const char* relative : {kGateFolderBesideProgram, kGateFolderInstalled}) {
    const std::filesystem::path folder = (program.parent_path() / relative).lexically_normal();
    if (std::filesystem::is_regular_file(folder / kGateModuleName, error)) return folder;
  }
  return {};
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), kStoppedNavigationMessage) != 0) return FALSE;
  const auto* on_navigation = static_cast<const NavigationHook*>(data);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) return TRUE;
  // An address that does not parse never reaches the hook, as everywhere else.
  if (auto address = url::parse(g_variant_get_string(parameters, nullptr)); address && *on_navigation) {
    (void)(*on_navigation)(*address);
  }
  return TRUE;
}

void on_stopped_load_request(WebKitURISchemeRequest* request, gpointer) {
  GError* error = g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, "stopped before it was sent");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Runs before the page recovery's handler: a stopped load is no failure to recover from.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError*, gpointer) {
  return g_str_has_prefix(uri != nullptr ? uri : "", kStoppedLoadAddress) ? TRUE : FALSE;
}

}  // namespace

void enable_navigation_gate(WebKitWebContext* context, const std::string& home_domain) {
  if (home_domain.empty()) return;
  webkit_web_context_register_uri_scheme(context, kStoppedLoadScheme, &on_stopped_load_request, nullptr, nullptr);
  const std::filesystem::path folder = gate_folder();
  if (folder.empty()) {
    base::write_line(base::Stream::err, std::string("the navigation gate ") + kGateModuleName +
                                            " is missing: outside loads are judged only at their response");
    return;
  }
  gate_state().home_domain = home_domain;
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(on_initialize_web_extensions), nullptr);
}

void forward_stopped_navigations(WebKitWebView* view, const NavigationHook* on_navigation) {
  // Only this view's page is judged; windows the engine opens for the page are its own and load freely.
  gate_state().judged_pages.push_back(webkit_web_view_get_page_id(view));
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), const_cast<NavigationHook*>(on_navigation));
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
}

}  // namespace qv::framework::backend
