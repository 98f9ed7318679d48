#include "framework/win32/webview/page_bridge.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/diagnostics.hpp"
#include "base/os_error.hpp"
#include "base/utf.hpp"
#include "framework/bridge/host.hpp"
#include "framework/bridge/message_wire.hpp"
#include "framework/bridge/post_wire.hpp"
#include "framework/commands/call_repeats.hpp"
#include "framework/win32/webview/com_handler.hpp"
#include "framework/win32/webview/own_hosts.hpp"
#include "framework/win32/webview/web_resource.hpp"
#include "framework/win32/webview/runtime_strings.hpp"
#include "url/url.hpp"

namespace qv::embedded {
std::string_view win32_message_channel_script();  // scripts/message_channel.js
}  // namespace qv::embedded

namespace qv::framework::backend {

std::string_view message_poster_script() { return embedded::win32_message_channel_script(); }

}  // namespace qv::framework::backend

namespace qv::framework::win32::webview {

namespace {

using com::ComPtr;
using com::Handler;
using namespace webview2;

// The runtime's objects belong to the loop thread. An answer may come from a command worker, so
// whatever holds them is handed back to the loop to be released, and the answer is delivered there.
template <class Value>
std::shared_ptr<Value> loop_bound(Value value) {
  return std::shared_ptr<Value>(new Value(std::move(value)), [](Value* held) {
    if (backend::deliver_on_loop([held] { delete held; }) == backend::Delivery::refused) delete held;
  });
}

// What a request's answer is made with. `last_resort` is made when the bridge is attached: when not
// even a short failure answer can be made later, it stands in, so no request of ours goes unanswered.
struct Answering {
  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2WebResourceResponse> last_resort;
};

// Everything the handlers of one web view share.
struct ViewBridge {
  Answering answering;
  std::string window_label;
  url::Url window_address;
  PageCallSink page_call_sink;
  SchemeHandler content;
  std::weak_ptr<StandInPage> stand_in;
  // The number of the document the view shows, renewed when a new one starts loading.
  std::shared_ptr<std::uint64_t> document;
};

void answer_now(const Answering& answering, ICoreWebView2WebResourceRequestedEventArgs* args,
                const SchemeResponse& response) {
  auto made = make_resource_response(answering.environment.get(), response);
  if (!made) {
    base::write_line(base::Stream::err, made.error());
    made = make_resource_response(answering.environment.get(),
                                  plain_text_response(500, "the answer could not be built"));
  }
  args->put_Response(made ? made->get() : answering.last_resort.get());
}

// The call's answer, whenever it comes: the request waits on its deferral until then.
Responder deferred_responder(const ViewBridge& state, ICoreWebView2WebResourceRequestedEventArgs* args,
                             std::string origin) {
  struct Pending {
    Answering answering;
    ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args;
    ComPtr<ICoreWebView2Deferral> deferral;
  };
  Pending pending{state.answering, ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::retain(args), {}};
  if (FAILED(args->GetDeferral(pending.deferral.put()))) pending.deferral.reset();
  auto held = loop_bound(std::move(pending));
  return [held, origin = std::move(origin)](CallAnswer answer) {
    (void)backend::deliver_on_loop([held, origin, answer = std::move(answer)] {
      answer_now(held->answering, held->args.get(), bridge_answer_response(answer, origin));
      if (held->deferral) std::exchange(held->deferral, {})->Complete();
    });
  };
}

void on_bridge_request(const ViewBridge& state, ICoreWebView2* view, ICoreWebView2WebResourceRequestedEventArgs* args,
                       const ResourceRequest& request, const url::Url& address) {
  const std::string origin = answer_origin(request.origin);
  if (request.method == "OPTIONS") {
    answer_now(state.answering, args,
               bridge_preflight_response({.method = request.method, .origin = origin,
                                          .requested_headers = request.requested_headers}));
    return;
  }
  if (!state.page_call_sink) {
    answer_now(state.answering, args, bridge_unavailable_response());
    return;
  }
  PageCall call = bridge_call_from_request({
      .method = request.method,
      .path = address.pathname(),
      .content_type = request.content_type.empty() ? std::nullopt : std::optional<std::string_view>(request.content_type),
      .key = request.key.empty() ? std::nullopt : std::optional<std::string_view>(request.key),
      .callback = request.callback.empty() ? std::nullopt : std::optional<std::string_view>(request.callback),
      .body = request.body,
  });
  stamp_caller(call, page_address(view), state.window_label, state.window_label, *state.document);
  state.page_call_sink(std::move(call), deferred_responder(state, args, origin));
}

// A request the program cannot serve or read: answered with a short text all the same.
void refuse(const Answering& answering, ICoreWebView2WebResourceRequestedEventArgs* args, int status,
            const std::string& why) {
  if (status >= 500) base::write_line(base::Stream::err, why);
  answer_now(answering, args, plain_text_response(status, why));
}

HRESULT on_resource_requested(const ViewBridge& state, ICoreWebView2* view,
                              ICoreWebView2WebResourceRequestedEventArgs* args) {
  if (args == nullptr) return S_OK;
  // Requests whose address names one of our hosts come here, and the error page's own. Only the address
  // is read until it proves to be ours: the body of someone else's request stays untouched.
  ComPtr<ICoreWebView2WebResourceRequest> raw;
  if (FAILED(args->get_Request(raw.put()))) raw.reset();
  auto uri = read_request_uri(raw.get());
  // A request whose address cannot be read or parsed may be for one of our hosts: it is not sent on.
  if (!uri) {
    refuse(state.answering, args, 500, uri.error());
    return S_OK;
  }
  if (auto stand_in = state.stand_in.lock()) {
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL;
    if (FAILED(args->get_ResourceContext(&context))) context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL;
    if (auto page = stand_in->answer(*uri, context)) {
      answer_now(state.answering, args, *page);
      return S_OK;
    }
  }
  auto address = url::parse(*uri);
  if (!address) {
    refuse(state.answering, args, 500, "the request's address cannot be read");
    return S_OK;
  }
  if (!on_own_host(*address)) return S_OK;  // not ours: the web view goes on as usual
  const std::optional<OwnHost> host = own_host_of(*address);
  if (!host) {
    answer_now(state.answering, args, not_found_response());
    return S_OK;
  }
  auto request = read_resource_request(raw.get(), kMaxBridgeBody);
  if (!request) {
    refuse(state.answering, args, 500, request.error());
    return S_OK;
  }

  if (*host == OwnHost::bridge) {
    on_bridge_request(state, view, args, *request, *address);
    return S_OK;
  }
  answer_now(state.answering, args,
             state.content ? state.content(address->pathname(), state.window_address)
                           : not_found_response());
  return S_OK;
}

void post_json(ICoreWebView2* view, const nlohmann::json& message) {
  // ASCII-only text: no character of the data can end up read as anything but data.
  const std::string text = message.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  view->PostWebMessageAsJson(base::utf8_to_utf16_lossy(text).c_str());
}

void post_reply(ICoreWebView2* view, const nlohmann::json& callback, const CallAnswer& answer) {
  nlohmann::json reply = encode_bridge_message_reply(answer);
  reply["kind"] = "reply";
  reply["callback"] = callback;
  post_json(view, reply);
}

HRESULT on_web_message(const ViewBridge& state, ICoreWebView2* view, ICoreWebView2WebMessageReceivedEventArgs* args) {
  if (args == nullptr || view == nullptr) return S_OK;
  LPWSTR raw = nullptr;
  if (FAILED(args->get_WebMessageAsJson(&raw))) return S_OK;
  const std::string text = take_string(raw);
  if (text.size() > kMaxBridgeMessage) {
    base::write_line(base::Stream::err, "a page message over " + std::to_string(kMaxBridgeMessage) + " bytes was ignored");
    return S_OK;
  }
  const nlohmann::json message = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  // Only a call carries an answer-callback identifier; other messages of the page are not ours.
  if (!message.is_object() || !message.contains("callback") || !message["callback"].is_number_unsigned()) return S_OK;
  const nlohmann::json callback = message["callback"];
  if (!state.page_call_sink) return S_OK;

  PageCall call = bridge_call_from_message(message, text.size());
  LPWSTR source = nullptr;
  stamp_caller(call, SUCCEEDED(args->get_Source(&source)) ? take_string(source) : page_address(view),
               state.window_label, state.window_label, *state.document);
  auto held = loop_bound(ComPtr<ICoreWebView2>::retain(view));
  state.page_call_sink(std::move(call), [held, callback](CallAnswer answer) {
    (void)backend::deliver_on_loop(
        [held, callback, answer = std::move(answer)] { post_reply(held->get(), callback, answer); });
  });
  return S_OK;
}

// Requests of every origin and of the sources asked for (service and shared workers, frames of other
// origins) where the runtime can name them; an older runtime raises those of the page's own documents
// only.
tl::expected<void, std::string> filter_own_hosts(const ComPtr<ICoreWebView2>& view, RequestSources sources) {
  const auto with_sources = view.query<ICoreWebView2_22>();
  const auto kinds = sources == RequestSources::every ? COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL
                                                      : COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT;
  for (const std::string& filter : own_host_request_filters()) {
    const std::wstring pattern = base::utf8_to_utf16_lossy(filter);
    const HRESULT added = with_sources ? with_sources->AddWebResourceRequestedFilterWithRequestSourceKinds(
                                             pattern.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL, kinds)
                                       : view->AddWebResourceRequestedFilter(pattern.c_str(),
                                                                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    if (FAILED(added)) return tl::unexpected("cannot route the program's own addresses: " + base::os_error_text(added));
  }
  return {};
}

}  // namespace

InitScript page_bridge_script(const WindowOptions& options, const backend::WindowServices& services) {
  // The POST first: the message channel serves where the engine refuses it.
  return {bridge_document_script(options.label, services.call_key, {.first = false, .as_text = false}), true};
}

tl::expected<void, std::string> attach_page_bridge(const ComPtr<ICoreWebView2Environment>& environment,
                                                   const ComPtr<ICoreWebView2>& view, const WindowOptions& options,
                                                   const backend::WindowServices& services,
                                                   std::weak_ptr<StandInPage> stand_in, RequestSources sources) {
  auto last_resort = make_resource_response(environment.get(), plain_text_response(500, ""));
  if (!last_resort) return tl::unexpected("cannot prepare the answer of last resort: " + last_resort.error());
  auto state = std::make_shared<const ViewBridge>(ViewBridge{
      .answering = {.environment = environment, .last_resort = std::move(*last_resort)},
      .window_label = options.label,
      .window_address = options.address,
      .page_call_sink = services.page_call_sink,
      .content = services.content,
      .stand_in = std::move(stand_in),
      .document = std::make_shared<std::uint64_t>(new_document_number()),
  });
  if (auto filtered = filter_own_hosts(view, sources); !filtered) return filtered;
  EventRegistrationToken token{};
  auto resources = Handler<ICoreWebView2WebResourceRequestedEventHandler>::make(
      [state](ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) {
        return on_resource_requested(*state, sender, args);
      });
  if (const HRESULT added = view->add_WebResourceRequested(resources.get(), &token); FAILED(added)) {
    return tl::unexpected("cannot answer the program's own addresses: " + base::os_error_text(added));
  }
  auto messages = Handler<ICoreWebView2WebMessageReceivedEventHandler>::make(
      [state](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
        return on_web_message(*state, sender, args);
      });
  if (const HRESULT added = view->add_WebMessageReceived(messages.get(), &token); FAILED(added)) {
    return tl::unexpected("cannot receive page messages: " + base::os_error_text(added));
  }
  // Not raised for a same-document navigation: the page's scripts, and their calls, go on then.
  auto loading = Handler<ICoreWebView2ContentLoadingEventHandler>::make(
      [document = state->document](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
        *document = new_document_number();
        return S_OK;
      });
  if (const HRESULT added = view->add_ContentLoading(loading.get(), &token); FAILED(added)) {
    // Calls are still run once each; a new document only cannot clear the memory of the old one's.
    base::write_line(base::Stream::err, "cannot tell the view's documents apart: " + base::os_error_text(added));
  }
  return {};
}

void post_window_event(ICoreWebView2* view, std::string_view event, const nlohmann::json& payload) {
  if (view == nullptr) return;
  // Window events carry local file paths, and any page can read the raw messages: only the program's
  // own pages hear them, never the remote service.
  if (!is_local_content(page_address(view))) return;
  post_json(view, {{"kind", "event"}, {"event", event}, {"payload", payload}});
}

}  // namespace qv::framework::win32::webview
