// How the page bridge reaches the engine's script-message channel; the bridge evaluates this as it
// starts, before the page's own scripts. The engine's handler namespace is captured now, so a page
// cannot put another in its place; the handler is looked up in it when first needed, as the host may
// register it after the document started. Its postMessage returns a promise of the host's reply.
(function () {
  const handlers = window.webkit && window.webkit.messageHandlers;
  return function (name) {
    const channel = handlers ? handlers[name] : undefined;
    return channel && typeof channel.postMessage === 'function' ? channel.postMessage.bind(channel) : null;
  };
})()
