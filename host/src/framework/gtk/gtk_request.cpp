/*
 * Turns scheme requests and script messages from WebKit into PageCall values, and carries each
 * CallAnswer back to the page that asked. Input that cannot be used still becomes a call, one
 * holding a refusal, so both kinds leave by the same way as good calls. The responders keep the
 * WebKit objects in shared pointers and post the answer to the loop thread; the last copy to go
 * releases the object there too. A scheme request is answered with a full HTTP-like response, a
 * message with a string of JSON.
 */
#include "framework/gtk/gtk_request.hpp"

#include <libsoup/soup.h>

#include <memory>

#include "framework/platform.hpp"
#include "framework/bridge/host.hpp"
#include "framework/bridge/message_wire.hpp"
#include "framework/bridge/post_wire.hpp"

namespace qv::framework::gtk {

namespace {

// Releases a GObject on the loop thread, where WebKit expects its objects to die.
void release_on_loop(gpointer object) {
  if (object == nullptr) return;
  // A refused delivery never runs the task, so the reference is dropped on the calling thread
  // instead of being leaked.
  if (backend::deliver_on_loop([object] { g_object_unref(object); }) == backend::Delivery::refused) g_object_unref(object);
}

// Gives an empty string for a header that is absent, so callers cannot tell it from one sent
// empty.
std::string request_header(WebKitURISchemeRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* value = headers != nullptr ? soup_message_headers_get_one(headers, name) : nullptr;
  return value != nullptr ? value : "";
}

}  // namespace

std::string request_origin(WebKitURISchemeRequest* request) { return answer_origin(request_header(request, "Origin")); }

// Takes a reference of its own, so the request lives on after the engine's callback returns and
// can be answered later.
PendingSchemeRequest::PendingSchemeRequest(WebKitURISchemeRequest* request)
    : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}

// The one reference moves over; the null left behind makes the old object's destructor and
// finish() do nothing.
PendingSchemeRequest::PendingSchemeRequest(PendingSchemeRequest&& other) noexcept : request_(other.request_) {
  other.request_ = nullptr;
}

PendingSchemeRequest::~PendingSchemeRequest() { release_on_loop(request_); }

// A null request_ means already answered or moved from. The null set at the end is what makes a
// second call harmless and keeps the destructor from releasing the request twice.
void PendingSchemeRequest::finish(const SchemeResponse& response) {
  if (request_ == nullptr) return;
  // g_bytes_new copies the body, so the stream stays valid after `response` is gone, however late
  // the engine reads it.
  GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
  webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
  if (!response.content_type.empty()) webkit_uri_scheme_response_set_content_type(reply, response.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The engine keeps the MIME type apart; pages read the type from this header.
  if (!response.content_type.empty()) soup_message_headers_append(headers, "Content-Type", response.content_type.c_str());
  // Appending keeps repeated names as separate headers rather than replacing the earlier value.
  for (const auto& [name, value] : response.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request_, reply);
  g_object_unref(reply);
  g_object_unref(stream);
  g_bytes_unref(bytes);
  g_object_unref(request_);
  request_ = nullptr;
}

PageCall call_from_scheme_request(WebKitURISchemeRequest* request) {
  std::string body;
  if (GInputStream* stream = webkit_uri_scheme_request_get_http_body(request)) {
    // Room for one byte over the limit: a body of exactly kMaxBridgeBody bytes keeps its size,
    // while any longer one comes out as kMaxBridgeBody + 1, which shows it is too long without
    // reading the rest.
    body.resize(kMaxBridgeBody + 1);
    gsize read = 0;
    const gboolean ok = g_input_stream_read_all(stream, body.data(), body.size(), &read, nullptr, nullptr);
    g_object_unref(stream);
    // The key still goes with the refusal, since the headers can be read even when the body
    // cannot.
    if (!ok) {
      return refused_call(request_header(request, std::string(kKeyHeader).c_str()),
                          "the call's arguments could not be read");
    }
    // Cuts the buffer to what arrived; the unread tail would otherwise follow the arguments as
    // zero bytes.
    body.resize(read);
  }
  // These strings need names: the call below takes views into them, which must stay valid until it
  // returns.
  const std::string content_type = request_header(request, "Content-Type");
  const std::string key = request_header(request, std::string(kKeyHeader).c_str());
  const std::string callback = request_header(request, std::string(kCallbackHeader).c_str());
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // An empty header is passed as nullopt, the same as an absent one, and a request without a
  // method counts as GET.
  return bridge_call_from_request({
      .method = method != nullptr ? method : "GET",
      .path = webkit_uri_scheme_request_get_path(request),
      .content_type = content_type.empty() ? std::nullopt : std::optional<std::string_view>(content_type),
      .key = key.empty() ? std::nullopt : std::optional<std::string_view>(key),
      .callback = callback.empty() ? std::nullopt : std::optional<std::string_view>(callback),
      .body = body,
  });
}

namespace {

// The key read straight from the message object, for calls whose JSON text cannot be used.
std::string message_key(JSCValue* value) {
  // A message sent as text is not an object, so its refusal carries an empty key. So does an
  // object whose "key" is not a string.
  if (!jsc_value_is_object(value)) return {};
  JSCValue* key = jsc_value_object_get_property(value, "key");
  std::string text;
  if (jsc_value_is_string(key)) {
    char* chars = jsc_value_to_string(key);
    text = chars != nullptr ? chars : "";
    g_free(chars);
  }
  g_object_unref(key);
  return text;
}

PageCall refused_message(JSCValue* value, std::string refusal) {
  return refused_call(message_key(value), std::move(refusal));
}

}  // namespace

PageCall call_from_script_message(JSCValue* value) {
  // Calls come as JSON text; an object (a page posting by hand) is turned into text the same way.
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
  if (text == nullptr) return refused_message(value, "the call is not valid JSON");
  const std::string json_text = replace_lone_surrogate_escapes(text);
  g_free(text);
  // Measured in bytes after the surrogate escapes are replaced, and before parsing, so an overlong
  // message costs no parse.
  if (json_text.size() > kMaxBridgeMessage) {
    return refused_message(value, arguments_too_long_refusal());
  }
  // With exceptions turned off by the last argument, bad JSON gives a discarded value, tested on
  // the next line.
  const auto message = nlohmann::json::parse(json_text, nullptr, false);
  if (message.is_discarded()) return refused_message(value, "the call is not valid JSON");
  return bridge_call_from_message(message, json_text.size());
}

Responder make_scheme_responder(PendingSchemeRequest pending, std::string origin) {
  // PendingSchemeRequest can only be moved, while the responder and the task it posts both need to
  // hold it; sharing lets the last of them release it.
  auto shared = std::make_shared<PendingSchemeRequest>(std::move(pending));
  // The delivery's result is ignored: if the loop refuses the task, no answer is sent and the
  // request is released with the last copy of `shared`.
  return [shared, origin = std::move(origin)](CallAnswer answer) {
    // The bridge answers whichever page asked; the call key and the permission table guard it.
    (void)backend::deliver_on_loop(
        [shared, origin, answer = std::move(answer)] { shared->finish(bridge_answer_response(answer, origin)); });
  };
}

// Invalid UTF-8 in the answer is replaced in the dump; the default handling would throw and leave
// the page without a reply.
JSCValue* make_reply_value(JSCContext* message_context, const CallAnswer& answer) {
  const std::string text =
      encode_bridge_message_reply(answer).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // JSON text: the engine carries it faster than an object.
  return jsc_value_new_string(message_context, text.c_str());
}

void reply_with_answer(WebKitScriptMessageReply* reply, JSCContext* message_context, const CallAnswer& answer) {
  // The value is owned here, so it is released once it has been handed to the reply.
  JSCValue* value = make_reply_value(message_context, answer);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

Responder make_message_responder(WebKitScriptMessageReply* reply, JSCContext* message_context) {
  // The reply has its own reference count and is no GObject, so release_on_loop cannot serve it;
  // the deleter repeats the same steps with the matching unref.
  auto* held = webkit_script_message_reply_ref(reply);
  auto shared = std::shared_ptr<WebKitScriptMessageReply>(held, [](WebKitScriptMessageReply* r) {
    if (backend::deliver_on_loop([r] { webkit_script_message_reply_unref(r); }) == backend::Delivery::refused) {
      webkit_script_message_reply_unref(r);
    }
  });
  // Kept until the answer has gone, so a reply made later on the loop still has the message's context.
  auto context = std::shared_ptr<JSCContext>(JSC_CONTEXT(g_object_ref(message_context)),
                                             [](JSCContext* c) { release_on_loop(c); });
  // The posted task copies both pointers, so reply and context last until it has run even if the
  // responder is destroyed first.
  return [shared, context](CallAnswer answer) {
    (void)backend::deliver_on_loop(
        [shared, context, answer = std::move(answer)] { reply_with_answer(shared.get(), context.get(), answer); });
  };
}

}  // namespace qv::framework::gtk
