/*
 * Supplies the bridge pieces that every web engine shares: a document's configuration and script,
 * the caller details put on a decoded call, and small fixed answers. Backend differences come in
 * through the scheme addresses and poster script asked of the backend, and through the channel
 * preferences passed as an argument.
 */
#include "framework/bridge/host.hpp"

#include <utility>

#include "framework/platform.hpp"

namespace qv::framework {

BridgeConfig make_bridge_config(std::string_view label, std::string key, MessageChannelUse channel) {
  return BridgeConfig{
      .key = std::move(key),
      .window_label = std::string(label),
      .webview_label = std::string(label),
      .ipc_base = backend::scheme_base_address(kBridgeScheme),
      .scheme_bases = {{std::string(kContentScheme), backend::scheme_base_address(kContentScheme)},
                       {std::string(kBridgeScheme), backend::scheme_base_address(kBridgeScheme)}},
      .message_handler = std::string(kMessageHandlerName),
      .message_first = channel.first,
      .message_text = channel.as_text,
  };
}

std::string bridge_document_script(std::string_view label, std::string key, MessageChannelUse channel) {
  return compose_bridge_script(make_bridge_config(label, std::move(key), channel), backend::message_poster_script());
}

// Overwrites only where the call came from; command, payload, key, refusal and callback stay as
// the decoder set them.
void stamp_caller(PageCall& call, std::string page_url, std::string_view window_label, std::string_view webview_label,
                  std::uint64_t document) {
  call.page_url = std::move(page_url);
  call.window_label = std::string(window_label);
  call.webview_label = std::string(webview_label);
  call.document = document;
}

std::string answer_origin(std::string request_origin) {
  // An absent origin becomes the word a browser itself sends for an opaque one.
  return request_origin.empty() ? "null" : std::move(request_origin);
}

SchemeResponse not_found_response() { return plain_text_response(404, "Not Found"); }

SchemeResponse bridge_unavailable_response() { return plain_text_response(404, "no page bridge here"); }

}  // namespace qv::framework
