// How the page bridge reaches the host in this web view; the bridge evaluates this as it starts,
// before the page's own scripts, and keeps what it returns out of their reach. The bridge posts a call
// through a function that returns a promise of the reply; the engine has a one-way message channel in
// each direction, so replies (carrying the call's answer-callback identifier) are paired with their
// calls here. The host's messages are data only:
//   {"kind": "reply", "callback": id, "ok": bool, "body": value} settles the call that sent `callback`
//     ("bytes": true marks a body of bytes, as an array of numbers);
//   {"kind": "event", "event": name, "payload": value} goes to the bridge's event delivery.
(function () {
  const webview = window.chrome && window.chrome.webview;
  if (!webview || typeof webview.postMessage !== 'function') return function () { return null; };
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
  function postCall(call) {
    return new PromiseType(function (resolve) {
      waiting.set(call.callback, resolve);
      post(call);
    });
  }
  // One channel whatever the name: this engine gives each view exactly one.
  return function () { return postCall; };
})()
