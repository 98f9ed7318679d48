// A fake host for the page bridge in the system chromium: the bridge script with a test
// configuration and the Linux backend's message poster written in, a service page answered by the
// test, the bridge scheme's POSTs answered (or refused) through request routes, and a stand-in for the
// engine's message channel. Both
// transports share one command table, so a test can compare them. Nothing reaches the network:
// every request is answered or aborted here.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const { chromium } = require(path.join(process.env.QV_PAGES_MODULES, "playwright-core"));

const KEY = "rS7#k9vW2x.Qp4=Lm0&z";  // 20 characters of the Z85 alphabet, as the host makes them
const SERVICE = "https://xizmat.example";
const IPC_BASE = "http://ipc.localhost/";
const CONFIG = {
  key: KEY,
  window: "main",
  webview: "main",
  ipcBase: IPC_BASE,
  schemeBases: { qorvelan: "http://qorvelan.localhost/", ipc: IPC_BASE },
  messageHandler: "qorvelanIpc",
};
const PLACEHOLDER = "__QORVELAN_BRIDGE_CONFIG__";
const POSTER_PLACEHOLDER = "__QORVELAN_MESSAGE_POSTER__";

// As the host composes it: the backend's poster first, then the configuration as data.
function composeBridgeScript(config) {
  const source = fs.readFileSync(process.env.QV_BRIDGE_SCRIPT, "utf8");
  const poster = fs.readFileSync(process.env.QV_MESSAGE_POSTER_SCRIPT, "utf8");
  // The host writes each in once; a second placeholder would stay a bare identifier.
  assert.equal(source.split(PLACEHOLDER).length, 2, "exactly one configuration placeholder");
  assert.equal(source.split(POSTER_PLACEHOLDER).length, 2, "exactly one poster placeholder");
  return source.replace(POSTER_PLACEHOLDER, () => poster).replace(PLACEHOLDER, () => JSON.stringify(config));
}

// What the host answers, by command: { ok, kind: "json" | "text" | "bytes" | "malformed" | "never",
// body }. Unknown commands get the dispatcher's not-found text.
function answerFor(call) {
  switch (call.cmd) {
    case "echo": return { ok: true, kind: "json", body: { cmd: call.cmd, args: call.args } };
    case "fail": return { ok: false, kind: "text", body: "Command fail not found" };
    case "fail_json": return { ok: false, kind: "json", body: { code: 7, reason: "bad" } };
    case "bytes": return { ok: true, kind: "bytes", body: [0, 1, 127, 128, 254, 255] };
    case "text": return { ok: true, kind: "text", body: "oddiy matn" };
    case "malformed": return { ok: true, kind: "malformed", body: "{\"cut\": " };
    case "never": return { ok: true, kind: "never" };
    default: return { ok: false, kind: "text", body: `Command ${call.cmd} not found` };
  }
}

const CONTENT_TYPES = { json: "application/json", text: "text/plain; charset=utf-8",
                        bytes: "application/octet-stream", malformed: "application/json" };

// The POST answer as the host's scheme handler builds it: result header, exposed to the page, and
// the calling page's origin allowed.
function postAnswer(answer, origin) {
  const body = answer.kind === "json" ? JSON.stringify(answer.body)
    : answer.kind === "bytes" ? Buffer.from(answer.body) : answer.body;
  return {
    status: 200,
    headers: {
      "Content-Type": CONTENT_TYPES[answer.kind],
      "Qorvelan-Result": answer.ok ? "ok" : "error",
      "Access-Control-Allow-Origin": origin || "null",
      "Access-Control-Expose-Headers": "Qorvelan-Result",
    },
    body,
  };
}

// Installed before the bridge: the engine's message channel, forwarding each message as the JSON text
// the host would receive and answering with the host's { ok, body } reply.
// A call sent as JSON text is answered with JSON text, as the Linux host does.
const CHANNEL_SCRIPT = `
  window.webkit = { messageHandlers: { ${CONFIG.messageHandler}: {
    postMessage(message) {
      const text = typeof message === 'string';
      return window.__qvFakeHost(text ? message : JSON.stringify(message))
        .then((reply) => (text && reply !== undefined && reply !== null ? JSON.stringify(reply) : reply));
    },
  } } };`;
// Installed before the bridge: a message namespace without our channel yet (the host has not
// registered it); window.__qvInstallChannel() registers it later.
// The host registers it on the engine's namespace, whatever the page has put at window.webkit since.
const LATE_CHANNEL_SCRIPT = `
  window.webkit = { messageHandlers: {} };
  const engineHandlers = window.webkit.messageHandlers;
  window.__qvInstallChannel = function () {
    engineHandlers.${CONFIG.messageHandler} = {
      postMessage(message) { return window.__qvFakeHost(JSON.stringify(message)); },
    };
  };`;
// Installed before the bridge: records the timers the bridge (captured at its start) sets, so a test can
// wait for its retries and read their timing without a fake clock: the delay of each, how many have
// run, and the most set and not yet run at any one time.
const TIMER_RECORDER_SCRIPT = `
  window.__qvTimers = [];
  window.__qvTimersRun = 0;
  window.__qvTimersMostWaiting = 0;
  const realSetTimeout = window.setTimeout.bind(window);
  window.setTimeout = function (fn, delay) {
    window.__qvTimers.push(delay);
    window.__qvTimersMostWaiting = Math.max(window.__qvTimersMostWaiting, window.__qvTimers.length - window.__qvTimersRun);
    return realSetTimeout(function () { window.__qvTimersRun += 1; fn(); }, delay);
  };`;
// Installed before the bridge: callback identifiers from a scripted list while it has entries, so a
// test can see which identifiers the bridge still holds (it never hands out one in use).
const SCRIPTED_IDS_SCRIPT = `
  window.__qvIds = [];
  const realRandom = crypto.getRandomValues.bind(crypto);
  crypto.getRandomValues = function (array) {
    if (array instanceof Uint32Array && array.length === 1 && window.__qvIds.length > 0) {
      array[0] = window.__qvIds.shift();
      return array;
    }
    return realRandom(array);
  };`;

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "qv-bridge-"));
  return chromium.launchPersistentContext(profile, {
    executablePath: process.env.QV_CHROMIUM,
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
}

const decodedArgs = (contentType, body) =>
  contentType === "application/octet-stream" ? { bytes: Array.from(body) } : JSON.parse(body.toString("utf8"));

// Opens a service page carrying the bridge. `post`: "answer" or "abort" (the engine refuses the
// POST). `channel`: "installed", "late" or "absent". `before`: extra init scripts that run before the
// bridge. Returns the page and what the fake host saw.
async function openBridgePage(context, { post = "answer", channel = "installed", before = [],
                                         html = "<p>xizmat</p>", config = {} } = {}) {
  const page = await context.newPage();
  const seen = { posts: [], messages: [], unexpected: [], errors: [], post };
  page.on("pageerror", (error) => seen.errors.push(String(error)));
  await page.route("**/*", async (route) => {
    const request = route.request();
    const url = new URL(request.url());
    if (url.origin === SERVICE) {
      return route.fulfill({ status: 200, contentType: "text/html; charset=utf-8",
                             body: `<!doctype html><html><head></head><body>${html}</body></html>` });
    }
    if (request.url().startsWith(IPC_BASE)) {
      const headers = request.headers();
      const body = request.postDataBuffer() || Buffer.alloc(0);
      const post = { method: request.method(), path: url.pathname, headers, body };
      seen.posts.push(post);
      if (seen.post === "abort") return route.abort("blockedbyclient");
      const cmd = decodeURIComponent(url.pathname.slice(1));
      const answer = answerFor({ cmd, args: decodedArgs(headers["content-type"], body) });
      if (answer.kind === "never") return undefined;  // left pending, as a dropped call is
      return route.fulfill(postAnswer(answer, headers.origin));
    }
    seen.unexpected.push(request.url());
    return route.abort();
  });
  await page.exposeFunction("__qvFakeHost", (text) => {
    const message = JSON.parse(text);
    seen.messages.push(message);
    const args = message.payloadKind === "bytes" ? { bytes: message.payload } : message.payload;
    const answer = answerFor({ cmd: message.cmd, args });
    if (answer.kind === "never") return new Promise(() => {});
    // Byte answers travel as an array of numbers, flagged, as the host's reply carries them.
    return answer.kind === "bytes" ? { ok: answer.ok, body: answer.body, bytes: true } : { ok: answer.ok, body: answer.body };
  });
  const scripts = [channel === "installed" ? CHANNEL_SCRIPT : channel === "late" ? LATE_CHANNEL_SCRIPT : "",
                   ...before, composeBridgeScript({ ...CONFIG, ...config })];
  for (const content of scripts) if (content) await page.addInitScript({ content });
  await page.goto(`${SERVICE}/sahifa`);
  return { page, seen };
}

// Waits until `check()` holds, polling; fails with `what` after `ms`.
async function until(check, what, ms = 30000) {
  const deadline = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > deadline) assert.fail(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

module.exports = {
  KEY, CONFIG, SERVICE, IPC_BASE, TIMER_RECORDER_SCRIPT, SCRIPTED_IDS_SCRIPT,
  launch, openBridgePage, until,
};
