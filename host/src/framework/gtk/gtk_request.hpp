#pragma once
// WebKitGTK request plumbing for the two schemes and the message channel.

#include <webkit2/webkit2.h>

#include <string>

#include <tl/expected.hpp>

#include "framework/bridge/call.hpp"
#include "framework/scheme.hpp"

namespace qv::framework::gtk {

// Holds a scheme request until it is answered. Finishing is idempotent; a request that is never
// finished (a dropped call) is released without an answer, so the page's request stays pending.
class PendingSchemeRequest {
 public:
  explicit PendingSchemeRequest(WebKitURISchemeRequest* request);
  PendingSchemeRequest(PendingSchemeRequest&& other) noexcept;
  PendingSchemeRequest& operator=(PendingSchemeRequest&&) = delete;
  PendingSchemeRequest(const PendingSchemeRequest&) = delete;
  PendingSchemeRequest& operator=(const PendingSchemeRequest&) = delete;
  ~PendingSchemeRequest();

  void finish(const SchemeResponse& response);

 private:
  WebKitURISchemeRequest* request_;
};

// Every request is a call (an undecodable one carries its refusal, answered after the key check).
[[nodiscard]] PageCall call_from_scheme_request(WebKitURISchemeRequest* request);
// Likewise every message; the key of one whose JSON cannot be used is read from the message object.
[[nodiscard]] PageCall call_from_script_message(JSCValue* value);

// Responders: callable from any thread; the answer is delivered on the loop thread.
// The page origin the request came from ("null" when it has none), for the CORS answer.
[[nodiscard]] std::string request_origin(WebKitURISchemeRequest* request);
[[nodiscard]] Responder make_scheme_responder(PendingSchemeRequest pending, std::string origin);
// A script message is answered with a value made in the script context of the message itself, the
// engine's own: the engine serialises the reply in the value's context and expects that one. A reply
// made in a context of the program's own (a second script engine instance in this process) corrupted
// the engine's allocator under heavy traffic.
[[nodiscard]] Responder make_message_responder(WebKitScriptMessageReply* reply, JSCContext* message_context);
void reply_with_answer(WebKitScriptMessageReply* reply, JSCContext* message_context, const CallAnswer& answer);
// The reply's value (the answer as JSON text) in `message_context`; the caller owns it.
[[nodiscard]] JSCValue* make_reply_value(JSCContext* message_context, const CallAnswer& answer);

}  // namespace qv::framework::gtk
