// Page bridge: injected first into every top-level document, before the page's own scripts.
// The host writes in a JSON object as the configuration and, ahead of it, its backend's script
// expression that finds the post function of the host's message channel.
(function () {
  'use strict';
  const config = __QORVELAN_BRIDGE_CONFIG__;
  // Evaluated now, before the page's scripts: whatever it captures of the engine stays out of their reach.
  const findPoster = __QORVELAN_MESSAGE_POSTER__;

  // Captured now: the page's own scripts run later and may replace any of these globals.
  const key = config.key;
  const fetchFn = typeof window.fetch === 'function' ? window.fetch.bind(window) : null;
  const jsonStringify = JSON.stringify;
  const jsonParse = JSON.parse;
  const encode = encodeURIComponent;
  const setTimeoutFn = window.setTimeout.bind(window);
  const getRandomValues = window.crypto.getRandomValues.bind(window.crypto);
  const freeze = Object.freeze;
  const createObject = Object.create;
  const ownKeys = Object.keys;
  const defineProperty = Object.defineProperty;
  const isView = ArrayBuffer.isView;
  const ArrayBufferType = ArrayBuffer;
  const Uint8ArrayType = Uint8Array;
  const MapType = Map;
  const PromiseType = Promise;
  let postMessageFn = null;

  // The host may register the message channel after this document started; once found, the post
  // function is kept for the document's life.
  function messagePoster() {
    if (postMessageFn === null) {
      const found = findPoster(config.messageHandler);
      if (typeof found === 'function') postMessageFn = found;
    }
    return postMessageFn;
  }
  messagePoster();

  const callbacks = new MapType();

  function newId() {
    const word = new Uint32Array(1);
    do {
      getRandomValues(word);
    } while (callbacks.has(word[0]));
    return word[0];
  }

  function callback(fn, once) {
    const id = newId();
    callbacks.set(id, { fn: fn, once: once === true });
    return id;
  }

  function dropCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, value) {
    const entry = callbacks.get(id);
    if (entry === undefined) return;
    if (entry.once) callbacks.delete(id);
    entry.fn(value);
  }

  function isRawPayload(args) {
    return args instanceof ArrayBufferType || isView(args) || Array.isArray(args);
  }

  function rawBytes(args) {
    if (args instanceof ArrayBufferType) return new Uint8ArrayType(args);
    if (isView(args)) return new Uint8ArrayType(args.buffer, args.byteOffset, args.byteLength);
    return Uint8ArrayType.from(args);
  }

  async function readBody(response) {
    const type = (response.headers.get('Content-Type') || '').toLowerCase();
    if (type.startsWith('application/json')) return jsonParse(await response.text());
    if (type.startsWith('text/')) return response.text();
    return response.arrayBuffer();
  }

  const ownHeaderNames = ['content-type', 'qorvelan-callback', 'qorvelan-error', 'qorvelan-key'];

  // POST transport: a POST on the bridge scheme. Resolves false when the engine refuses the request;
  // rejects when the call's arguments cannot be sent.
  async function postCall(call) {
    // No prototype: the engine reads request options and headers with ordinary property lookups and
    // iteration, and page script could otherwise hook those on Object.prototype and read the key.
    const headers = createObject(null);
    const extra = call.options && call.options.headers;
    if (extra && typeof extra === 'object') {
      for (const name of ownKeys(extra)) {
        // The bridge's own headers are not replaced or joined by the page's, whatever their case.
        if (ownHeaderNames.indexOf(String(name).toLowerCase()) < 0) headers[name] = String(extra[name]);
      }
    }
    let body;
    if (isRawPayload(call.args)) {
      headers['Content-Type'] = 'application/octet-stream';
      body = rawBytes(call.args);
    } else {
      headers['Content-Type'] = 'application/json';
      body = jsonStringify(call.args);
    }
    headers['Qorvelan-Callback'] = String(call.callback);
    headers['Qorvelan-Error'] = String(call.error);
    headers['Qorvelan-Key'] = key;
    const init = createObject(null);
    init.method = 'POST';
    init.body = body;
    init.headers = headers;
    let response;
    try {
      response = await fetchFn(config.ipcBase + encode(call.cmd), init);
    } catch (e) {
      return false;
    }
    // The host has the call now: an unreadable answer fails this call and never sends it again.
    let value;
    try {
      value = await readBody(response);
    } catch (e) {
      runCallback(call.error, String(e));
      return true;
    }
    runCallback(response.headers.get('Qorvelan-Result') === 'ok' ? call.callback : call.error, value);
    return true;
  }

  // Message transport: the whole call as a web message; the host's reply settles it. Where the host
  // asks for text, the call goes as JSON text, which the engine carries far faster than an object.
  async function messageCall(call) {
    const raw = isRawPayload(call.args);
    // No prototype: page hooks on Object.prototype (toJSON, getters) never see the key.
    const message = createObject(null);
    message.cmd = call.cmd;
    message.callback = call.callback;
    message.error = call.error;
    message.payload = raw ? Array.from(rawBytes(call.args)) : call.args;
    message.payloadKind = raw ? 'bytes' : 'json';
    message.options = call.options;
    message.key = key;
    // The wire name "primaryBlocked" is kept on purpose: the message format is fixed for its readers.
    message.primaryBlocked = postBlocked;
    let reply = await messagePoster()(config.messageText === true ? jsonStringify(message) : message);
    if (typeof reply === 'string') reply = jsonParse(reply);
    if (reply === undefined || reply === null) return;  // dropped by the host
    // Byte answers travel as an array of numbers and reach the page as an ArrayBuffer, as over the POST.
    const body = reply.bytes === true ? new Uint8ArrayType(reply.body).buffer : reply.body;
    runCallback(reply.ok ? call.callback : call.error, body);
  }

  let postBlocked = fetchFn === null;
  // Where the engine's message channel answers faster than a request on the bridge scheme, the host
  // asks for it first; the POST then serves only while no channel exists.
  const messageFirst = config.messageFirst === true;
  const queue = [];
  let retryScheduled = false;

  function transportReady() {
    return (!postBlocked && fetchFn !== null) || messagePoster() !== null;
  }

  function usePost() {
    return !postBlocked && !(messageFirst && messagePoster() !== null);
  }

  function sendMessage(call) {
    messageCall(call).catch(function (e) { runCallback(call.error, String(e)); });
  }

  function send(call) {
    if (usePost()) {
      postCall(call).then(function (delivered) {
        if (delivered) return;
        postBlocked = true;  // for the rest of this document's life
        if (transportReady() && queue.length === 0) {
          sendMessage(call);
        } else {
          queue.push(call);  // no channel yet: wait like any call made before a transport exists
          scheduleRetry();
        }
      }, function (e) {
        runCallback(call.error, String(e));  // arguments that cannot be sent fail this call only
      });
      return;
    }
    sendMessage(call);
  }

  function flushQueue() {
    retryScheduled = false;
    if (!transportReady()) {
      scheduleRetry();
      return;
    }
    while (queue.length > 0) send(queue.shift());
  }

  function scheduleRetry() {
    if (retryScheduled) return;
    retryScheduled = true;
    setTimeoutFn(flushQueue, 50);
  }

  function call(cmd, args, options) {
    return new PromiseType(function (resolve, reject) {
      const entry = {
        cmd: cmd,
        args: args === undefined ? {} : args,
        options: options === undefined ? {} : options,
        callback: callback(function (value) { dropCallback(entry.error); resolve(value); }, true),
        error: callback(function (value) { dropCallback(entry.callback); reject(value); }, true),
      };
      if (transportReady() && queue.length === 0) {
        send(entry);
      } else {
        queue.push(entry);
        scheduleRetry();
      }
    });
  }

  function localUrl(path, scheme) {
    const base = config.schemeBases[scheme === undefined ? 'qorvelan' : scheme];
    if (base === undefined) throw new TypeError('unknown scheme ' + scheme);
    const text = String(path);
    return base + encode(text.startsWith('/') ? text.slice(1) : text).replace(/%2F/g, '/');
  }

  // Event system: the host delivers window events to subscribers by event name.
  const listeners = new MapType();
  const events = freeze({
    listen: function (event, handler) {
      const id = callback(handler, false);
      if (!listeners.has(event)) listeners.set(event, new MapType());
      listeners.get(event).set(id, handler);
      return id;
    },
    unlisten: function (event, id) {
      const forEvent = listeners.get(event);
      if (forEvent !== undefined) forEvent.delete(id);
      dropCallback(id);
    },
    emit: function (event, payload) {
      return call('plugin:event|emit', { event: event, payload: payload === undefined ? null : payload });
    },
  });

  function deliverEvent(event, payload) {
    const forEvent = listeners.get(event);
    if (forEvent === undefined) return;
    for (const id of Array.from(forEvent.keys())) runCallback(id, { event: event, payload: payload });
  }

  const bridge = freeze({
    call: call,
    callback: callback,
    dropCallback: dropCallback,
    localUrl: localUrl,
    meta: freeze({ window: config.window, webview: config.webview }),
    events: events,
  });

  defineProperty(window, '__qorvelan', { value: bridge, writable: false, enumerable: false, configurable: false });
  defineProperty(window, 'isQorvelanDesktop', { value: true, writable: false, enumerable: false, configurable: false });
  // Host-side delivery entry for window events; takes data only.
  defineProperty(window, '__qorvelanDeliverEvent', {
    value: deliverEvent, writable: false, enumerable: false, configurable: false,
  });
})();
