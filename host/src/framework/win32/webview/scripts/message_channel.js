// The page bridge's message channel in this web view: injected just before the bridge script.
// The bridge posts its fallback calls through a handler whose postMessage returns a promise of the
// reply; the engine has a one-way message channel in each direction, so replies (carrying the call's
// answer-callback identifier) are paired with their calls here. The host's messages are data only:
//   {"kind": "reply", "callback": id, "ok": bool, "body": value} settles the call that sent `callback`
//     ("bytes": true marks a body of bytes, as an array of numbers);
//   {"kind": "event", "event": name, "payload": value} goes to the bridge's event delivery.
// The host puts the handler's name, as a string literal, in place of the one placeholder below.
(function () {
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
      settle({ ok: message.ok === true, body: message.body, bytes: message.bytes === true });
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
})();
