// The page bridge script in the system chromium against a fake host (bridge_script_host.cjs): its
// read-only globals and the call key's secrecy, the POST transport, callbacks, the message transport
// after a refused POST or first, and the queue for calls made while no transport is there.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");

const { KEY, IPC_BASE, TIMER_RECORDER_SCRIPT, SCRIPTED_IDS_SCRIPT, launch, openBridgePage, until } =
  require("./bridge_script_host.cjs");

let context;
before(async () => { context = await launch(); });
after(async () => { if (context) await context.close(); });

// Makes calls in the page, in order, and reports how each settled: { resolved } (an ArrayBuffer as
// { arrayBuffer: bytes }) or { rejected }. The calls whose indexes `pending` lists are expected to stay
// unsettled: the report is made once every other call has settled (they are the later event), and
// gives { pending: true } for a call not settled by then. Every call has a generous time to settle.
async function settle(page, calls, { pending = [] } = {}) {
  return page.evaluate(async ({ calls, pending, limit }) => {
    const outcomes = calls.map(() => ({ pending: true }));
    const settled = calls.map((source, i) => Promise.resolve(new Function(`return ${source};`)()).then(
      (value) => {
        outcomes[i] = { resolved: value instanceof ArrayBuffer ? { arrayBuffer: Array.from(new Uint8Array(value)) } : value };
      },
      (error) => { outcomes[i] = { rejected: error instanceof Error ? `Error: ${error.message}` : error }; }));
    const awaited = settled.filter((_, i) => !pending.includes(i));
    await Promise.race([Promise.all(awaited), new Promise((resolve) => setTimeout(resolve, limit))]);
    return outcomes;
  }, { calls, pending, limit: 30000 });
}
const settleOne = async (page, source) => (await settle(page, [source]))[0];

const CALLBACK_ID = /^(0|[1-9][0-9]{0,9})$/;
const ids = (post) => [post.headers["qorvelan-callback"], post.headers["qorvelan-error"]];

test("globals: flag and bridge are there before the page's scripts, cannot be replaced, and the key stays hidden", async () => {
  const html = `
    <script>window.__early = [typeof window.__qorvelan, window.isQorvelanDesktop];</script>
    <script>var isQorvelanDesktop = false; var __qorvelan = { call() { return "forged"; } };</script>`;
  const { page, seen } = await openBridgePage(context, { html });
  assert.deepEqual(await page.evaluate(() => window.__early), ["object", true]);

  const attempts = await page.evaluate(() => {
    "use strict";
    const original = window.__qorvelan;
    const refused = {};
    const attempt = (name, action) => {
      try { action(); refused[name] = false; } catch (error) { refused[name] = error instanceof TypeError; }
    };
    attempt("assign flag", () => { window.isQorvelanDesktop = false; });
    attempt("assign bridge", () => { window.__qorvelan = {}; });
    attempt("define flag", () => Object.defineProperty(window, "isQorvelanDesktop", { value: false }));
    attempt("define bridge", () => Object.defineProperty(window, "__qorvelan", { get() { return {}; } }));
    attempt("delete flag", () => { delete window.isQorvelanDesktop; });
    attempt("delete bridge", () => { delete window.__qorvelan; });
    attempt("assign call", () => { original.call = () => "forged"; });
    attempt("delete call", () => { delete original.call; });
    attempt("add member", () => { original.key = "x"; });
    attempt("swap prototype", () => Object.setPrototypeOf(original, { call() { return "forged"; } }));
    attempt("assign meta", () => { original.meta.window = "other"; });
    attempt("assign listen", () => { original.events.listen = () => 0; });
    attempt("assign delivery", () => { window.__qorvelanDeliverEvent = () => {}; });
    const descriptor = (name) => {
      const d = Object.getOwnPropertyDescriptor(window, name);
      return [d.writable, d.configurable];
    };
    return {
      refused,
      same: window.__qorvelan === original,
      flag: window.isQorvelanDesktop,
      descriptors: [descriptor("isQorvelanDesktop"), descriptor("__qorvelan")],
      members: Object.getOwnPropertyNames(original),
      meta: { ...original.meta },
    };
  });
  for (const [name, wasRefused] of Object.entries(attempts.refused)) assert.ok(wasRefused, `${name} was not refused`);
  assert.equal(attempts.same, true);
  assert.equal(attempts.flag, true);
  assert.deepEqual(attempts.descriptors, [[false, false], [false, false]]);
  assert.deepEqual(attempts.members, ["call", "callback", "dropCallback", "localUrl", "meta", "events"]);
  assert.deepEqual(attempts.meta, { window: "main", webview: "main" });

  // Addresses on the registered schemes.
  assert.deepEqual(await page.evaluate(() => [
    __qorvelan.localUrl("/rasm/a b.png"), __qorvelan.localUrl("x/y?z#", "ipc"),
    (() => { try { __qorvelan.localUrl("a", "https"); return "no error"; } catch (e) { return e.name; } })(),
  ]), ["http://qorvelan.localhost/rasm/a%20b.png", "http://ipc.localhost/x/y%3Fz%23", "TypeError"]);

  // No property the page can walk to holds the key: every global (enumerable or not) and what hangs
  // off it a few levels down, and the source text of every function reachable from the bridge.
  const found = await page.evaluate((key) => {
    const hits = [];
    const visited = new Set();
    const queue = [[window, "window", 0]];
    while (queue.length > 0 && visited.size < 50000) {
      const [value, where, depth] = queue.shift();
      if (visited.has(value)) continue;
      visited.add(value);
      if (typeof value === "function" && Function.prototype.toString.call(value).includes(key)) hits.push(`${where}()`);
      if (depth >= 4 || value instanceof Node) continue;
      let names = [];
      try { names = Reflect.ownKeys(value); } catch { continue; }
      for (const name of names) {
        let inner;
        try {
          const d = Reflect.getOwnPropertyDescriptor(value, name);
          inner = d && "value" in d ? d.value : undefined;  // getters may have effects; data only
        } catch { continue; }
        const at = `${where}.${String(name)}`;
        if (typeof inner === "string" && inner.includes(key)) hits.push(at);
        if (inner !== null && (typeof inner === "object" || typeof inner === "function")) queue.push([inner, at, depth + 1]);
      }
    }
    if (document.documentElement.outerHTML.includes(key)) hits.push("document");
    return hits;
  }, KEY);
  assert.deepEqual(found, []);

  // The page replaces whatever a call goes through after the bridge started, and traps the objects the
  // request is built from (an iterator or getters on Object.prototype are consulted when the engine
  // reads a request's options). None of it sees the key, and the call still reaches the host.
  const outcome = await page.evaluate(async (key) => {
    const seenByPage = [];
    const look = (value, depth = 0) => {
      if (typeof value === "string") { if (value.includes(key)) seenByPage.push(value); return; }
      if (value === null || typeof value !== "object" || depth > 2) return;
      for (const name of Reflect.ownKeys(value)) {
        try { look(value[name], depth + 1); } catch { /* exotic object */ }
      }
    };
    const spy = (owner, name) => {
      const real = owner[name];
      owner[name] = function (...args) {
        args.forEach((a) => look(a));
        if (this !== window) look(this);
        return real.apply(this, args);
      };
    };
    spy(window, "fetch");
    spy(XMLHttpRequest.prototype, "setRequestHeader");
    spy(Headers.prototype, "append");
    spy(Headers.prototype, "set");
    spy(JSON, "stringify");
    spy(Object, "keys");
    spy(Array, "from");
    spy(Promise.prototype, "then");
    Object.prototype[Symbol.iterator] = function () { look(this); return [][Symbol.iterator](); };
    const requestOptions = ["body", "cache", "credentials", "duplex", "headers", "integrity", "keepalive", "method",
                            "mode", "priority", "redirect", "referrer", "referrerPolicy", "signal", "window"];
    for (const name of requestOptions) {
      Object.defineProperty(Object.prototype, name, {
        configurable: true, get() { look(this); return undefined; }, set(v) { Object.defineProperty(this, name, { value: v, writable: true, enumerable: true, configurable: true }); },
      });
    }
    let result;
    try {
      result = await __qorvelan.call("echo", { name: "Ali" });
    } finally {
      delete Object.prototype[Symbol.iterator];
      for (const name of requestOptions) delete Object.prototype[name];
    }
    return { seenByPage, result };
  }, KEY);
  assert.deepEqual(outcome.seenByPage, []);
  assert.deepEqual(outcome.result, { cmd: "echo", args: { name: "Ali" } });
  assert.equal(seen.posts.at(-1).headers["qorvelan-key"], KEY);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test("POST transport: command in the path, identifiers and key in headers, JSON or raw bytes in the body", async () => {
  const { page, seen } = await openBridgePage(context);
  const cases = [
    // [call, path, content type, arguments as the host decodes them]
    ['__qorvelan.call("echo", { name: "Ali", list: [1, "ikki"] })', "/echo", "application/json",
      { name: "Ali", list: [1, "ikki"] }],
    ['__qorvelan.call("echo")', "/echo", "application/json", {}],
    ['__qorvelan.call("plugin:autostart|is_enabled")', "/plugin%3Aautostart%7Cis_enabled", "application/json", {}],
    ['__qorvelan.call("a b/ç?#%", {})', "/a%20b%2F%C3%A7%3F%23%25", "application/json", {}],
    ['__qorvelan.call("echo", new Uint8Array([1, 2, 255]).buffer)', "/echo", "application/octet-stream",
      { bytes: [1, 2, 255] }],
    ['__qorvelan.call("echo", new Uint8Array([9, 8, 7, 6, 5]).subarray(1, 4))', "/echo", "application/octet-stream",
      { bytes: [8, 7, 6] }],
    ['__qorvelan.call("echo", new Uint16Array([0x0102, 0xfffe]))', "/echo", "application/octet-stream",
      { bytes: [2, 1, 0xfe, 0xff] }],
    ['__qorvelan.call("echo", new DataView(new Uint8Array([4, 5, 6, 7]).buffer, 1, 2))', "/echo",
      "application/octet-stream", { bytes: [5, 6] }],
    ['__qorvelan.call("echo", [3, 2, 1, 0])', "/echo", "application/octet-stream", { bytes: [3, 2, 1, 0] }],
  ];
  const outcomes = await settle(page, cases.map(([source]) => source));
  assert.equal(seen.posts.length, cases.length);
  const byPath = (post) => post.path;
  cases.forEach(([source, pathname, contentType, args], i) => {
    // Requests may reach the host in any order; each call has its own callback identifiers.
    const post = seen.posts.find((p) => byPath(p) === pathname && p.headers["content-type"] === contentType &&
      JSON.stringify(contentType === "application/json" ? JSON.parse(p.body) : { bytes: Array.from(p.body) }) ===
      JSON.stringify(args));
    assert.ok(post, `no request for ${source}`);
    assert.equal(post.method, "POST", source);
    assert.equal(post.headers["qorvelan-key"], KEY, source);
    const [answerId, errorId] = ids(post);
    assert.match(answerId, CALLBACK_ID, source);
    assert.match(errorId, CALLBACK_ID, source);
    assert.ok(Number(answerId) < 2 ** 32 && Number(errorId) < 2 ** 32 && answerId !== errorId, source);
    const cmd = decodeURIComponent(pathname.slice(1));
    const expected = cmd === "echo" ? { resolved: { cmd, args } } : { rejected: `Command ${cmd} not found` };
    assert.deepEqual(outcomes[i], expected, source);
  });
  const allIds = seen.posts.flatMap(ids);
  assert.equal(new Set(allIds).size, allIds.length, "identifiers are not reused among pending calls");

  // Option headers travel along, but never in place of the bridge's own, whatever their case.
  const before = seen.posts.length;
  await settleOne(page, `__qorvelan.call("echo", { a: 1 }, { headers: { "X-Extra": 5, "qorvelan-key": "soxta",
    "QORVELAN-CALLBACK": "1", "Qorvelan-Error": "2", "content-type": "text/plain" } })`);
  const withOptions = seen.posts[before];
  assert.equal(withOptions.headers["x-extra"], "5");
  assert.equal(withOptions.headers["qorvelan-key"], KEY);
  assert.equal(withOptions.headers["content-type"], "application/json");
  assert.match(withOptions.headers["qorvelan-callback"], CALLBACK_ID);
  assert.match(withOptions.headers["qorvelan-error"], CALLBACK_ID);
  assert.notEqual(withOptions.headers["qorvelan-error"], "2");

  // Answers by content type and result header.
  assert.deepEqual(await settle(page, [
    '__qorvelan.call("fail")', '__qorvelan.call("fail_json")', '__qorvelan.call("bytes")', '__qorvelan.call("text")',
  ]), [
    { rejected: "Command fail not found" },
    { rejected: { code: 7, reason: "bad" } },
    { resolved: { arrayBuffer: [0, 1, 127, 128, 254, 255] } },
    { resolved: "oddiy matn" },
  ]);

  // A reply the bridge cannot read, or arguments it cannot serialise, fail that call only: nothing is
  // sent a second time, and the POST stays the transport.
  const postsBefore = seen.posts.length;
  const [unreadable, unsendable] = await settle(page, [
    '__qorvelan.call("malformed")', '(() => { const a = {}; a.self = a; return __qorvelan.call("echo", a); })()',
  ]);
  assert.match(String(unreadable.rejected), /^SyntaxError/, JSON.stringify(unreadable));
  assert.match(String(unsendable.rejected), /^TypeError/, JSON.stringify(unsendable));
  assert.deepEqual(await settleOne(page, '__qorvelan.call("echo", { after: true })'),
                   { resolved: { cmd: "echo", args: { after: true } } });
  assert.equal(seen.posts.length, postsBefore + 2);
  assert.deepEqual(seen.messages, []);
  assert.deepEqual(seen.unexpected, []);
  await page.close();
});

test("callbacks: one-shot, both removed when a call settles, identifiers in use never handed out twice; events", async () => {
  const { page, seen } = await openBridgePage(context, { before: [SCRIPTED_IDS_SCRIPT] });
  const lastIds = () => ids(seen.posts.at(-1)).map(Number);
  const withIds = (list, source) => settleOne(page, `(window.__qvIds = ${JSON.stringify(list)}, ${source})`);

  // A resolved call frees both of its identifiers, the unused error one included; so does a rejected one.
  assert.deepEqual(await withIds([10, 20], '__qorvelan.call("echo")'), { resolved: { cmd: "echo", args: {} } });
  assert.deepEqual(lastIds(), [10, 20]);
  assert.deepEqual(await withIds([10, 20], '__qorvelan.call("fail")'), { rejected: "Command fail not found" });
  assert.deepEqual(lastIds(), [10, 20]);
  assert.deepEqual(await withIds([10, 20], '__qorvelan.call("echo")'), { resolved: { cmd: "echo", args: {} } });
  assert.deepEqual(lastIds(), [10, 20]);

  // A registered callback keeps its identifier until it is dropped; a pending call keeps both of its own.
  assert.equal(await page.evaluate(() => (window.__qvIds = [30], __qorvelan.callback(() => {}, true))), 30);
  await withIds([30, 31, 40], '__qorvelan.call("echo")');
  assert.deepEqual(lastIds(), [31, 40]);
  await page.evaluate(() => __qorvelan.dropCallback(30));
  await withIds([30, 41], '__qorvelan.call("echo")');
  assert.deepEqual(lastIds(), [30, 41]);
  // A call the host holds stays pending, still after a later call was answered; its identifiers stay in use.
  assert.deepEqual(await settle(page, ['(window.__qvIds = [50, 51], __qorvelan.call("never"))',
                                       '(window.__qvIds = [50, 51, 52, 53], __qorvelan.call("echo"))'],
                                { pending: [0] }),
                   [{ pending: true }, { resolved: { cmd: "echo", args: {} } }]);
  // The two requests may reach the host in either order.
  await until(() => seen.posts.some((post) => post.path === "/never"), "the held call at the host");
  const idsOf = (path) => ids(seen.posts.findLast((post) => post.path === path)).map(Number);
  assert.deepEqual(idsOf("/never"), [50, 51], "the host holds the call");
  assert.deepEqual(idsOf("/echo"), [52, 53]);

  // Without scripted values the identifiers come from the random source: all distinct 32-bit values.
  await settle(page, Array(8).fill('__qorvelan.call("echo")'));
  const random = seen.posts.slice(-8).flatMap(ids);
  assert.equal(new Set(random).size, 16);
  for (const id of random) assert.match(id, CALLBACK_ID);

  // Events: a listener runs for every delivery until it is removed; emitting is a call.
  const events = await page.evaluate(async () => {
    const got = [];
    const id = __qorvelan.events.listen("drag-drop", (event) => got.push(event));
    __qorvelan.events.listen("other", (event) => got.push(event));
    __qorvelanDeliverEvent("drag-drop", { paths: ["/tmp/a"] });
    __qorvelanDeliverEvent("drag-drop", { paths: [] });
    __qorvelan.events.unlisten("drag-drop", id);
    __qorvelanDeliverEvent("drag-drop", { paths: ["/tmp/b"] });
    const emitted = await __qorvelan.events.emit("salom").then((v) => ({ resolved: v }), (e) => ({ rejected: e }));
    return { got, emitted };
  });
  assert.deepEqual(events.got, [{ event: "drag-drop", payload: { paths: ["/tmp/a"] } },
                                { event: "drag-drop", payload: { paths: [] } }]);
  assert.deepEqual(events.emitted, { rejected: "Command plugin:event|emit not found" });
  assert.equal(seen.posts.at(-1).path, "/plugin%3Aevent%7Cemit");
  assert.deepEqual(JSON.parse(seen.posts.at(-1).body), { event: "salom", payload: null });
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test("message transport: a refused POST moves that call and all later ones to the message channel, key and marker included", async () => {
  const { page, seen } = await openBridgePage(context, { post: "abort" });
  assert.deepEqual(await settleOne(page, '__qorvelan.call("echo", { name: "Ali" }, { headers: { "X-Extra": "1" } })'),
                   { resolved: { cmd: "echo", args: { name: "Ali" } } });
  assert.equal(seen.posts.length, 1);
  const [answerId, errorId] = ids(seen.posts[0]).map(Number);
  // The whole call, with the identifiers of the refused POST.
  assert.deepEqual(seen.messages, [{
    cmd: "echo", callback: answerId, error: errorId, payload: { name: "Ali" }, payloadKind: "json",
    options: { headers: { "X-Extra": "1" } }, key: KEY, primaryBlocked: true,
  }]);

  // From now on no POST is tried in this document.
  assert.deepEqual(await settle(page, [
    '__qorvelan.call("echo", new Uint16Array([0x0102]))', '__qorvelan.call("echo", [7, 255])',
    '__qorvelan.call("fail")', '__qorvelan.call("bytes")', '__qorvelan.call("echo")',
  ]), [
    { resolved: { cmd: "echo", args: { bytes: [2, 1] } } },
    { resolved: { cmd: "echo", args: { bytes: [7, 255] } } },
    { rejected: "Command fail not found" },
    { resolved: { arrayBuffer: [0, 1, 127, 128, 254, 255] } },  // as over the POST
    { resolved: { cmd: "echo", args: {} } },
  ]);
  assert.equal(seen.posts.length, 1);
  assert.deepEqual(seen.messages.slice(1).map((m) => [m.cmd, m.payloadKind, m.key, m.primaryBlocked]), [
    ["echo", "bytes", KEY, true], ["echo", "bytes", KEY, true], ["fail", "json", KEY, true],
    ["bytes", "json", KEY, true], ["echo", "json", KEY, true],
  ]);
  // A call the host drops stays pending and leaves the channel working.
  assert.deepEqual(await settle(page, ['__qorvelan.call("never")', '__qorvelan.call("echo")'], { pending: [0] }),
                   [{ pending: true }, { resolved: { cmd: "echo", args: {} } }]);

  // A new document starts with the POST again.
  seen.post = "answer";
  const messages = seen.messages.length;
  await page.reload();
  assert.deepEqual(await settleOne(page, '__qorvelan.call("echo")'), { resolved: { cmd: "echo", args: {} } });
  assert.equal(seen.posts.length, 2);
  assert.equal(seen.messages.length, messages);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test("message first: with the channel there no POST is made, the marker says the POST was not refused; without it the POST serves", async () => {
  const { page, seen } = await openBridgePage(context, { config: { messageFirst: true } });
  assert.deepEqual(await settle(page, ['__qorvelan.call("echo", { name: "Ali" })', '__qorvelan.call("bytes")',
                                       '__qorvelan.call("fail")']), [
    { resolved: { cmd: "echo", args: { name: "Ali" } } },
    { resolved: { arrayBuffer: [0, 1, 127, 128, 254, 255] } },
    { rejected: "Command fail not found" },
  ]);
  assert.equal(seen.posts.length, 0);
  assert.deepEqual(seen.messages.map((m) => [m.cmd, m.key, m.primaryBlocked]),
                   [["echo", KEY, false], ["bytes", KEY, false], ["fail", KEY, false]]);
  await page.close();

  // As JSON text (the Linux host's choice): the same calls, answers and message, and page hooks on
  // Object.prototype.toJSON never get the message with its key.
  const hooked = `window.__qvSeen = []; Object.prototype.toJSON = function () { window.__qvSeen.push(this); return this; };`;
  const text = await openBridgePage(context, { config: { messageFirst: true, messageText: true }, before: [hooked] });
  assert.deepEqual(await settle(text.page, ['__qorvelan.call("echo", { name: "Ali" })', '__qorvelan.call("bytes")',
                                            '__qorvelan.call("fail")']), [
    { resolved: { cmd: "echo", args: { name: "Ali" } } },
    { resolved: { arrayBuffer: [0, 1, 127, 128, 254, 255] } },
    { rejected: "Command fail not found" },
  ]);
  assert.equal(text.seen.posts.length, 0);
  assert.deepEqual(text.seen.messages.map((m) => [m.cmd, m.key, m.primaryBlocked]),
                   [["echo", KEY, false], ["bytes", KEY, false], ["fail", KEY, false]]);
  assert.equal(await text.page.evaluate((key) => window.__qvSeen.some((o) => Object.values(o || {}).includes(key)), KEY),
               false);
  await text.page.close();

  const without = await openBridgePage(context, { config: { messageFirst: true }, channel: "none" });
  assert.deepEqual(await settleOne(without.page, '__qorvelan.call("echo")'), { resolved: { cmd: "echo", args: {} } });
  assert.equal(without.seen.posts.length, 1);
  assert.deepEqual(without.seen.errors, []);
  await without.page.close();
});

test("message channel: the page cannot put another in place of the one the bridge found or will find", async () => {
  // After the bridge started, the page swaps the engine's handler and namespace for its own.
  const forge = `<script>
    window.__qvForged = [];
    const forged = { postMessage(m) { window.__qvForged.push(m); return Promise.resolve({ ok: true, body: "forged" }); } };
    window.webkit.messageHandlers.qorvelanIpc = forged;
    window.webkit = { messageHandlers: { qorvelanIpc: forged } };
  </script>`;
  const found = await openBridgePage(context, { config: { messageFirst: true }, html: forge });
  assert.deepEqual(await settleOne(found.page, '__qorvelan.call("echo", { n: 1 })'), { resolved: { cmd: "echo", args: { n: 1 } } });
  assert.deepEqual(found.seen.messages.map((m) => [m.cmd, m.key]), [["echo", KEY]]);
  assert.deepEqual(await found.page.evaluate(() => window.__qvForged), []);
  await found.page.close();

  // Before the host has registered its channel, a namespace the page puts up is never searched.
  const forgeEarly = `<script>
    window.__qvForged = [];
    window.webkit = { messageHandlers: { qorvelanIpc: {
      postMessage(m) { window.__qvForged.push(m); return Promise.resolve({ ok: true, body: "forged" }); } } } };
  </script>`;
  const late = await openBridgePage(context, { post: "abort", channel: "late", html: forgeEarly,
                                               before: [TIMER_RECORDER_SCRIPT] });
  const pending = late.page.evaluate(() => __qorvelan.call("echo", { n: 2 }));
  await until(() => late.seen.posts.length === 1, "the refused POST");
  // Retries meanwhile find no channel: three of them run, each a look for one.
  await until(async () => (await late.page.evaluate(() => __qvTimersRun)) >= 3, "three retries");
  assert.deepEqual(await late.page.evaluate(() => window.__qvForged.length), 0);
  await late.page.evaluate(() => __qvInstallChannel());
  assert.deepEqual(await pending, { cmd: "echo", args: { n: 2 } });
  assert.deepEqual(late.seen.messages.map((m) => [m.cmd, m.key]), [["echo", KEY]]);
  assert.deepEqual(await late.page.evaluate(() => window.__qvForged), []);
  assert.deepEqual(late.seen.errors, []);
  await late.page.close();
});

test("queue: calls made while no transport is there wait, are retried every 50 ms and go out in call order", async () => {
  const { page, seen } = await openBridgePage(context, { post: "abort", channel: "late", before: [TIMER_RECORDER_SCRIPT] });
  await page.evaluate(() => {
    window.__qvOutcomes = [];
    const track = (n) => __qorvelan.call("echo", { n }).then((v) => __qvOutcomes.push(v.args.n), (e) => __qvOutcomes.push(`error ${e}`));
    window.__qvTrack = track;
    track(1);  // its POST is refused, and there is no channel yet
  });
  await until(() => seen.posts.length === 1, "the first POST");
  // The refusal has reached the bridge once it has set its first retry.
  await until(async () => (await page.evaluate(() => __qvTimers.length)) >= 1, "the first retry");
  const runBefore = await page.evaluate(() => { __qvTrack(2); __qvTrack(3); return __qvTimersRun; });
  // Three retries after the new calls joined the queue, each finding no transport and setting the next.
  await until(async () => (await page.evaluate(() => __qvTimersRun)) >= runBefore + 3, "three more retries");
  assert.equal(seen.posts.length, 1, "no second POST after the refusal");
  assert.deepEqual(seen.messages, []);
  assert.deepEqual(await page.evaluate(() => __qvOutcomes), []);
  const timers = await page.evaluate(() => ({ delays: __qvTimers, mostWaiting: __qvTimersMostWaiting }));
  assert.ok(timers.delays.every((delay) => delay === 50), JSON.stringify(timers.delays));
  assert.equal(timers.mostWaiting, 1, "one retry at a time, however many calls wait");

  // The host installs the channel: the waiting calls leave at the next retry, oldest first.
  await page.evaluate(() => { window.__qvInstalledAt = performance.now(); __qvInstallChannel(); });
  await until(() => seen.messages.length === 3, "the waiting calls");
  assert.deepEqual(seen.messages.map((m) => m.payload.n), [1, 2, 3]);
  assert.ok(seen.messages.every((m) => m.key === KEY && m.primaryBlocked === true));
  await until(async () => (await page.evaluate(() => __qvOutcomes.length)) === 3, "the answers");
  assert.deepEqual(await page.evaluate(() => __qvOutcomes), [1, 2, 3]);

  // Nothing waits any more: no retry is set (so none can come), and a new call goes out at once.
  const settled = (await page.evaluate(() => __qvTimers)).length;
  assert.equal(await page.evaluate(() => __qvTimers.length - __qvTimersRun), 0, "a retry is set with an empty queue");
  await page.evaluate(() => __qvTrack(4));
  await until(async () => (await page.evaluate(() => __qvOutcomes.length)) === 4, "the fourth answer");
  assert.deepEqual(seen.messages.map((m) => m.payload.n), [1, 2, 3, 4]);
  assert.equal((await page.evaluate(() => __qvTimers)).length, settled);
  assert.equal(seen.posts.length, 1);
  assert.deepEqual(seen.errors, []);
  await page.close();
});
