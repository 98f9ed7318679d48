// Loaded by WebKitGTK into every page process of the program (never into the program itself): stops
// every request that may load a top-level document outside the home domain before it is sent, in every
// page the process holds, whatever its id (the program's windows, the windows their pages open, pages
// that moved here from another process). The engine then reports the stopped load's failure to the
// window only when it was the top-level frame's, and the window judges it there.

#include <webkit2/webkit-web-extension.h>

#include <optional>
#include <string>
#include <string_view>

#include "framework/rules/navigation_gate.hpp"

namespace {

// Set once, before any page exists.
std::string g_home_domain;

std::optional<std::string_view> header(SoupMessageHeaders* headers, const char* name) {
  const char* value = headers != nullptr ? soup_message_headers_get_one(headers, name) : nullptr;
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

gboolean on_send_request(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
  const char* address = webkit_uri_request_get_uri(request);
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const qv::framework::OutgoingRequest outgoing{
      .url = address != nullptr ? address : "",
      .fetch_destination = header(headers, "Sec-Fetch-Dest"),
      .document_request = header(headers, "Upgrade-Insecure-Requests").has_value(),
  };
  if (!qv::framework::stop_before_sending(outgoing, g_home_domain)) return FALSE;
  // Sent to the program's own failing scheme instead: nothing reaches the outside host.
  webkit_uri_request_set_uri(request, qv::framework::stopped_load_address(outgoing.url).c_str());
  return FALSE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                             const GVariant* data) {
  auto* value = const_cast<GVariant*>(data);
  if (value == nullptr || !g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) return;
  g_home_domain = g_variant_get_string(value, nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
