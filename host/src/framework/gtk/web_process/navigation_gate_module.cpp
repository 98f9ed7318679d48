// Loaded by WebKitGTK into every page process of the program (never into the program itself): stops
// top-level loads that leave the home domain before their request is sent, and reports each to the
// program, whose navigation hook then judges it. Child frames and sub-resources pass untouched.

#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/gtk/gtk_navigation_gate_names.hpp"
#include "framework/navigation_gate.hpp"

namespace {

// Set once, before any page exists.
std::string g_home_domain;
std::vector<guint64> g_judged_pages;  // the program's own windows; others (popups the page opened) load freely

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse* redirect_response,
                         gpointer) {
  const char* address = webkit_uri_request_get_uri(request);
  if (address == nullptr) return FALSE;
  const std::unique_ptr<GUri, UriDeleter> parsed(g_uri_parse(address, G_URI_FLAGS_NONE, nullptr));
  if (!parsed) return FALSE;  // not judged here; the program still judges the response
  const char* page_address = webkit_web_page_get_uri(page);
  const char* redirected_from = redirect_response != nullptr ? webkit_uri_response_get_uri(redirect_response) : nullptr;
  const char* scheme = g_uri_get_scheme(parsed.get());
  const char* host = g_uri_get_host(parsed.get());
  const qv::framework::OutgoingRequest outgoing{
      .url = address,
      .page_url = page_address != nullptr ? page_address : "",
      .redirected_from = redirected_from != nullptr ? redirected_from : "",
  };
  if (!qv::framework::stop_before_sending(outgoing, scheme != nullptr ? scheme : "", host != nullptr ? host : "",
                                          g_home_domain)) {
    return FALSE;
  }
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(qv::framework::backend::kStoppedNavigationMessage, g_variant_new_string(address)),
      nullptr, nullptr, nullptr);
  // Sent to the program's own failing scheme instead: nothing reaches the outside host.
  webkit_uri_request_set_uri(request, qv::framework::backend::kStoppedLoadAddress);
  return FALSE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  const guint64 id = webkit_web_page_get_id(page);
  if (std::find(g_judged_pages.begin(), g_judged_pages.end(), id) == g_judged_pages.end()) return;
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                             const GVariant* data) {
  auto* value = const_cast<GVariant*>(data);
  if (value == nullptr || !g_variant_is_of_type(value, G_VARIANT_TYPE("(sat)"))) return;
  const char* domain = nullptr;
  GVariantIter* pages = nullptr;
  g_variant_get(value, "(&sat)", &domain, &pages);
  g_home_domain = domain;
  guint64 page = 0;
  while (g_variant_iter_next(pages, "t", &page)) g_judged_pages.push_back(page);
  g_variant_iter_free(pages);
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
