#include "framework/win32/webview/message_channel_script.hpp"

namespace qv::framework::win32::webview {

namespace {

// Host-to-page messages: {"kind": "reply", "callback": id, "ok": bool, "body": value} settles the
// call that carried `callback`; {"kind": "event", "event": name, "payload": value} goes to the
// bridge's event delivery. Both arrive as data; nothing in them is run.
constexpr std::string_view kChannel = R"js((function () {
  'use strict';
  const webview = window.chrome && window.chrome.webview;
  if (!webview || typeof webview.postMessage !== 'function') return;
  const post = webview.postMessage.bind(webview);
  const PromiseType = Promise;
  const MapType = Map;
  const waiting = new MapType();
  webview.addEventListener('message', function (event) {
    const message = event.data;
    if (message === null || typeof message !== 'object') return;
    if (message.kind === 'reply') {
      const settle = waiting.get(message.callback);
      if (settle === undefined) return;
      waiting.delete(message.callback);
      settle({ ok: message.ok === true, body: message.body });
    } else if (message.kind === 'event' && typeof message.event === 'string') {
      const deliver = window.__qorvelanDeliverEvent;
      if (typeof deliver === 'function') deliver(message.event, message.payload);
    }
  });
  const handler = Object.freeze({
    postMessage: function (call) {
      return new PromiseType(function (resolve) {
        waiting.set(call.callback, resolve);
        post(call);
      });
    },
  });
  const handlers = {};
  handlers[__HANDLER_NAME__] = handler;
  Object.defineProperty(window, 'webkit', {
    value: Object.freeze({ messageHandlers: Object.freeze(handlers), qorvelanChannel: true }),
    writable: false, enumerable: false, configurable: true,
  });
})();)js";

constexpr std::string_view kCleanup = R"js((function () {
  'use strict';
  const held = Object.getOwnPropertyDescriptor(window, 'webkit');
  if (held !== undefined && held.configurable && held.value && held.value.qorvelanChannel === true) {
    delete window.webkit;
  }
})();)js";

}  // namespace

std::string channel_script() {
  std::string script(kChannel);
  constexpr std::string_view placeholder = "__HANDLER_NAME__";
  const std::string name = "'" + std::string(kMessageHandlerName) + "'";
  script.replace(script.find(placeholder), placeholder.size(), name);
  return script;
}

std::string channel_cleanup_script() { return std::string(kCleanup); }

}  // namespace qv::framework::win32::webview
