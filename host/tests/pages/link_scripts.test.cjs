// The link page script (as this build generated it, service domain written in) and the opener and
// shell plug-ins' click scripts, in the system chromium. Pages come from a loopback server; every
// host name resolves to 127.0.0.1, so nothing leaves the machine.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");

const { chromium } = require(path.join(process.env.QV_PAGES_MODULES, "playwright-core"));

const DOMAIN = process.env.QV_SERVICE_DOMAIN;
const LINK_PAGE_SCRIPT = fs.readFileSync(process.env.QV_LINK_PAGE_SCRIPT, "utf8");
const OPENER_SCRIPT = fs.readFileSync(path.join(process.env.QV_SCRIPTS_DIR, "opener_click.js"), "utf8");
const SHELL_SCRIPT = fs.readFileSync(path.join(process.env.QV_SCRIPTS_DIR, "shell_click.js"), "utf8");
const PREFIX = "qorvelan-external://";

// A stand-in for the page bridge: records calls and refuses them, as the permission table does for
// the service's pages.
const BRIDGE_STUB = `
  window.__bridgeCalls = [];
  window.__qorvelan = { call(command, args) {
    window.__bridgeCalls.push([command, args]);
    return Promise.reject(new Error("Command " + command + " not allowed by ACL"));
  } };`;
// Stands in for the page's own window.open so that what the script passes on can be seen.
const OPEN_RECORDER = `
  window.__opened = [];
  window.open = function (url, target, features) { window.__opened.push([url, target, features]); return "opened"; };`;
// Records every navigation the page asks for and cancels those to the external-link prefix inside the
// page. Left to the browser, an unknown scheme goes to its external-application prompt once its
// xdg-utils checks return; that prompt is modal to the tab and swallows every later click on the page,
// so a second diverted click passed or failed with how fast those checks ran on the machine.
const NAVIGATION_RECORDER = `
  navigation.addEventListener("navigate", function (event) {
    __qvNavigationRequested(event.destination.url);
    if (event.destination.url.startsWith("${PREFIX}")) event.preventDefault();
  });`;
// After every handler: no click in these tests leaves the page (Ctrl+click would open a tab).
const STOP_DEFAULT_LAST = `
  window.addEventListener("click", function (event) { window.__lastClickPrevented = event.defaultPrevented;
    event.preventDefault(); });`;

let server;
let port;
let context;
const pages = new Map();

before(async () => {
  server = http.createServer((request, response) => {
    const pathname = new URL(request.url, "http://x").pathname;
    // The browser asks for an icon after the load; without one it writes an error line to the console.
    if (pathname === "/favicon.ico") return response.writeHead(204).end();
    const body = pages.get(pathname);
    response.writeHead(body === undefined ? 404 : 200, { "Content-Type": "text/html; charset=utf-8" });
    response.end(body === undefined ? "<p>not found</p>" : body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  port = server.address().port;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "qv-pages-"));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.QV_CHROMIUM,
    headless: true,
    args: [
      "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--host-resolver-rules=MAP * 127.0.0.1",
    ],
  });
});

after(async () => {
  if (context) await context.close();
  if (server) server.close();
});

const service = (pathname = "/") => `http://${DOMAIN}:${port}${pathname}`;
let pageCounter = 0;

// Opens `html` on the service with the scripts in the order the host injects them. Returns the page and
// what it reported: console lines, navigations it asked for, uncaught errors.
async function open(html, { bridge = true, openRecorder = false, stopDefault = true } = {}) {
  const pathname = `/page${++pageCounter}`;
  pages.set(pathname, `<!doctype html><html><body>${html}</body></html>`);
  const page = await context.newPage();
  const seen = { console: [], navigations: [], errors: [] };
  page.on("console", (message) => seen.console.push({ type: message.type(), text: message.text() }));
  page.on("pageerror", (error) => seen.errors.push(String(error)));
  await page.exposeFunction("__qvNavigationRequested", (url) => seen.navigations.push(url));
  const scripts = [NAVIGATION_RECORDER, bridge ? BRIDGE_STUB : "", openRecorder ? OPEN_RECORDER : "", OPENER_SCRIPT, SHELL_SCRIPT,
                   LINK_PAGE_SCRIPT, stopDefault ? STOP_DEFAULT_LAST : ""];
  for (const content of scripts) if (content) await page.addInitScript({ content });
  await page.goto(service(pathname));
  await settle(page, seen);
  seen.console.length = 0;  // the load lines are checked on their own
  return { page, seen };
}

const lines = (seen) => seen.console.filter((m) => m.text.startsWith("[Qorvelan]")).map((m) => m.text);
// Waits until everything the page has reported so far has arrived here. The scripts under test do their
// work within the click or call itself; only their reports (console lines, and navigations where the page
// records them) travel to this side, each kind in order. So a console line and a recorded navigation sent
// now come after all earlier ones: once both are here, nothing sent before them is still on its way. Both
// are then dropped from what the page reported.
let marks = 0;
async function settle(page, seen) {
  const mark = `[sinov] ${++marks}`;
  const arrived = page.waitForEvent("console", { predicate: (message) => message.text() === mark, timeout: 30000 });
  // Resolves once this side has recorded the navigation.
  await page.evaluate((text) => {
    console.log(text);
    return typeof __qvNavigationRequested === "function" ? __qvNavigationRequested(text) : undefined;
  }, mark);
  await arrived;
  const drop = (list, isMark) => list.splice(0, list.length, ...list.filter((item) => !isMark(item)));
  drop(seen.console, (message) => message.text === mark);
  drop(seen.navigations, (url) => url === mark);
}

test("on load: the two console lines, in order, and nothing else", async () => {
  const page = await context.newPage();
  const seen = { console: [], navigations: [] };
  page.on("console", (message) => seen.console.push({ type: message.type(), text: message.text() }));
  await page.addInitScript({ content: LINK_PAGE_SCRIPT });
  pages.set("/load", "<p>yuklandi</p>");
  await page.goto(service("/load"));
  await settle(page, seen);
  assert.deepEqual(seen.console.map((message) => message.text),
                   ["[Qorvelan] Initialization script loaded", "[Qorvelan] All handlers installed"]);
  // Nothing but window.open is left in the page's global scope.
  assert.equal(await page.evaluate(() => typeof handleExternal + typeof originalOpen + typeof isServiceHost),
               "undefinedundefinedundefined");
  await page.close();
});

test("outside link: console lines in order, cancelled in the capture phase, prefixed location", async () => {
  const href = "https://127.0.0.1:8080/a?q=1#f";
  const { page, seen } = await open(`
    <a id="out" href="${href}">tashqi</a>
    <script>
      window.__pageHandlers = [];
      document.getElementById("out").addEventListener("click", () => __pageHandlers.push("link"));
      document.addEventListener("click", () => __pageHandlers.push("document"));
      document.addEventListener("click", () => __pageHandlers.push("document-capture"), true);
    </script>`);
  await page.click("#out");
  await settle(page, seen);
  assert.deepEqual(lines(seen), [
    `[Qorvelan] Link clicked: ${href}`,
    "[Qorvelan] External link detected, preventing default",
    `[Qorvelan] Handling external URL: ${href}`,
  ]);
  // Propagation stops at document in the capture phase: the link's own listener and bubbling ones never
  // run (another capture listener on document itself still does).
  assert.deepEqual(await page.evaluate(() => __pageHandlers), ["document-capture"]);
  assert.equal(await page.evaluate(() => typeof __lastClickPrevented), "undefined", "propagation stopped before window");
  // The engine drops the wrapped scheme's colon; the host restores it. Everything else is as written.
  assert.deepEqual(seen.navigations, [`${PREFIX}https//127.0.0.1:8080/a?q=1#f`]);
  assert.deepEqual(await page.evaluate(() => __bridgeCalls), []);
  assert.equal(page.url(), service(`/page${pageCounter}`));
  await page.close();
});

test("label boundary: look-alike hosts are outside, sub-domains inside", async () => {
  const outside = [`http://evil${DOMAIN}:${port}/x`, `http://${DOMAIN}.example.com:${port}/x`,
                   `https://example.com/?to=${DOMAIN}`];
  for (const href of outside) {
    const { page, seen } = await open(`<a id="l" href="${href}">l</a>`);
    await page.click("#l");
    await settle(page, seen);
    assert.ok(lines(seen).includes("[Qorvelan] External link detected, preventing default"), href);
    assert.deepEqual(seen.navigations.length, 1, href);
    assert.ok(seen.navigations[0].startsWith(PREFIX), href);
    await page.close();
  }
  const inside = service("/ichki").replace(`//${DOMAIN}`, `//www.${DOMAIN}`);
  pages.set("/ichki", "<p>ichki</p>");
  const { page, seen } = await open(`<a id="l" href="${inside}">l</a>`, { stopDefault: false });
  await Promise.all([page.waitForURL(inside), page.click("#l")]);
  await settle(page, seen);
  // Not diverted: the page goes there, and the new document gets the script anew.
  assert.deepEqual(lines(seen), [`[Qorvelan] Link clicked: ${inside}`, "[Qorvelan] Initialization script loaded",
                                 "[Qorvelan] All handlers installed"]);
  await page.close();
});

test("clicks on elements inside a link count; links without href are ignored by all three", async () => {
  const href = "https://127.0.0.1:9443/rasm";
  const { page, seen } = await open(`
    <a id="out" href="${href}"><span id="inner"><b id="deep">ichida</b></span><img id="img" width="20" height="20"
      src="data:image/gif;base64,R0lGODlhAQABAAAAACw="></a>
    <a id="nohref" target="_blank">href yo'q</a>`);
  for (const selector of ["#deep", "#img"]) {
    seen.navigations.length = 0;
    await page.click(selector);
    await settle(page, seen);
    assert.deepEqual(seen.navigations, [`${PREFIX}https//127.0.0.1:9443/rasm`], selector);
  }
  seen.console.length = 0;
  seen.navigations.length = 0;
  await page.click("#nohref", { modifiers: ["Control"] });
  await settle(page, seen);
  assert.deepEqual(lines(seen), []);
  assert.deepEqual(seen.navigations, []);
  assert.deepEqual(await page.evaluate(() => __bridgeCalls), []);
  await page.close();
});

test("Ctrl+click and target=_blank on an outside link are diverted like a plain click", async () => {
  const { page, seen } = await open(`<a id="out" href="https://127.0.0.1:8080/x">x</a>
    <a id="blank" target="_blank" href="https://127.0.0.1:8080/y">y</a>`);
  await page.click("#out", { modifiers: ["Control"] });
  await page.click("#blank");
  await settle(page, seen);
  assert.deepEqual(seen.navigations, [`${PREFIX}https//127.0.0.1:8080/x`, `${PREFIX}https//127.0.0.1:8080/y`]);
  assert.deepEqual(await page.evaluate(() => __bridgeCalls), [], "no plug-in handler runs after a diversion");
  await page.close();
});

test("an unparsable href writes the error line and the click goes on", async () => {
  const { page, seen } = await open(`<a id="bad" href="http://[">buzuq</a>`);
  await page.click("#bad");
  await settle(page, seen);
  const errors = seen.console.filter((m) => m.type === "error" && m.text.startsWith("[Qorvelan] Error processing click:"));
  assert.equal(errors.length, 1);
  assert.deepEqual(lines(seen).filter((l) => !l.startsWith("[Qorvelan] Error")), []);
  assert.equal(await page.evaluate(() => __lastClickPrevented), false, "the click was not cancelled");
  await page.close();
});

test("a link inside a shadow tree is diverted like any other; the opener plug-in still sees inside ones", async () => {
  const outside = "https://127.0.0.1:8080/soya";
  const inside = service("/soya");
  const { page, seen } = await open(`
    <div id="host"></div>
    <script>
      const root = document.getElementById("host").attachShadow({ mode: "open" });
      root.innerHTML = '<a id="o" href="${outside}"><span id="ichida">o</span></a> <a id="i" target="_blank" href="${inside}">i</a>';
    </script>`);
  await page.locator("#host >> #ichida").click();
  await settle(page, seen);
  // The target seen from document is the shadow host; the composed path still holds the link.
  assert.deepEqual(lines(seen), [`[Qorvelan] Link clicked: ${outside}`,
                                 "[Qorvelan] External link detected, preventing default",
                                 `[Qorvelan] Handling external URL: ${outside}`]);
  assert.deepEqual(seen.navigations, [`${PREFIX}https//127.0.0.1:8080/soya`]);
  assert.deepEqual(await page.evaluate(() => __bridgeCalls), []);
  await page.locator("#host >> #i").click();
  await settle(page, seen);
  assert.deepEqual(await page.evaluate(() => __bridgeCalls), [["plugin:opener|open_url", { url: inside }]]);
  await page.close();
});

test("a middle click, an image map's area and an SVG link are diverted; other buttons are left alone", async () => {
  const { page, seen } = await open(`
    <a id="out" href="https://127.0.0.1:8080/orta">orta</a>
    <img id="map" usemap="#joylar" width="100" height="40" style="background:#7a9"
      src="data:image/gif;base64,R0lGODlhAQABAAAAACw=">
    <map name="joylar"><area shape="rect" coords="0,0,100,40" href="https://127.0.0.1:8080/xarita"></map>
    <svg width="100" height="40"><a id="svg" href="https://127.0.0.1:8080/svg"><rect width="100" height="40"/></a></svg>
    <a id="ichki" href="${service("/ichki")}">ichki</a>`);
  await page.click("#out", { button: "middle" });
  await page.click("#map");
  await page.click("#svg");
  await settle(page, seen);
  assert.deepEqual(seen.navigations, [`${PREFIX}https//127.0.0.1:8080/orta`, `${PREFIX}https//127.0.0.1:8080/xarita`,
                                      `${PREFIX}https//127.0.0.1:8080/svg`]);
  // A right click opens no link, and a middle click on an inside link is the page's own business.
  seen.console.length = 0;
  seen.navigations.length = 0;
  await page.click("#out", { button: "right" });
  await page.click("#ichki", { button: "middle" });
  await settle(page, seen);
  assert.deepEqual(seen.navigations, []);
  assert.deepEqual(lines(seen), [`[Qorvelan] Link clicked: ${service("/ichki")}`]);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test("a link in a frame of the service is diverted through the top document; frames that could not carry it keep their clicks", async () => {
  // No "_blank" target: here the plug-ins' scripts run in frames too, and the shell plug-in's would take it.
  pages.set("/ramka", `<!doctype html><a id="out" href="https://127.0.0.1:8080/ramka">ramka</a>`);
  const elsewhere = `http://ramka.example:${port}/ramka`;
  const { page, seen } = await open(`
    <iframe id="ramka" src="/ramka" width="300" height="40"></iframe>
    <iframe id="tepa" sandbox="allow-scripts allow-same-origin allow-top-navigation-by-user-activation" src="/ramka"
      width="300" height="40"></iframe>
    <iframe id="qafas" sandbox="allow-scripts allow-same-origin" src="/ramka" width="300" height="40"></iframe>
    <iframe id="yopiq" sandbox="allow-scripts" src="/ramka" width="300" height="40"></iframe>
    <iframe id="boshqa" src="${elsewhere}" width="300" height="40"></iframe>`);
  const frame = async (selector) => {
    const handle = await page.waitForSelector(selector);
    const inner = await handle.contentFrame();
    await inner.waitForSelector("#out");
    return inner;
  };
  for (const selector of ["#ramka", "#tepa"]) {
    seen.navigations.length = 0;
    const inner = await frame(selector);
    await inner.click("#out");
    await settle(page, seen);
    assert.deepEqual(seen.navigations, [`${PREFIX}https//127.0.0.1:8080/ramka`], `the top document carries it, ${selector}`);
    assert.equal(await inner.evaluate(() => typeof __lastClickPrevented), "undefined", `cancelled in ${selector}`);
  }

  // Sandboxed from navigating the top, or of another origin: the engine would drop the top's navigation
  // without a word, so the script leaves the frame alone and the click goes on to the engine's handling
  // (and from there to the host's new-window hook).
  for (const selector of ["#qafas", "#yopiq", "#boshqa"]) {
    seen.console.length = 0;
    seen.navigations.length = 0;
    const inner = await frame(selector);
    await inner.click("#out");
    await settle(page, seen);
    assert.deepEqual(seen.navigations, [], selector);
    assert.equal(await inner.evaluate(() => __lastClickPrevented), false, `the click was not cancelled, ${selector}`);
    assert.deepEqual(lines(seen), [], `the script stayed out of ${selector}`);
  }
  await page.close();
});

test("plug-in scripts: which clicks they take and what they ask for", async () => {
  const inside = service("/ichki");
  const { page, seen } = await open(`
    <a id="blank" target="_blank" href="${inside}">blank</a>
    <a id="plain" href="${inside}">plain</a>
    <a id="mail" href="mailto:info@${DOMAIN}">mail</a>
    <a id="mailblank" target="_blank" href="mailto:info@${DOMAIN}">mail blank</a>
    <a id="ftpblank" target="_blank" href="ftp://${DOMAIN}/f">ftp</a>
    <a id="cancelled" target="_blank" href="${inside}?c" onclick="event.preventDefault()">cancelled</a>`);
  const calls = async (selector, options) => {
    await page.evaluate(() => { __bridgeCalls.length = 0; });
    await page.click(selector, options);
    await settle(page, seen);
    return page.evaluate(() => __bridgeCalls);
  };
  // Shell: _blank web/mail/tel links, whatever the modifiers; the opener then sees a cancelled click.
  assert.deepEqual(await calls("#blank"), [["plugin:shell|open", { path: inside }]]);
  assert.deepEqual(await calls("#mailblank"), [["plugin:shell|open", { path: `mailto:info@${DOMAIN}` }]]);
  assert.deepEqual(await calls("#blank", { modifiers: ["Alt"] }), [["plugin:shell|open", { path: inside }]]);
  // ... and it does not care whether the page already cancelled the click; the opener does.
  assert.deepEqual(await calls("#cancelled"), [["plugin:shell|open", { path: `${inside}?c` }]]);
  // Opener: Ctrl or Shift on a link without _blank; not with Alt or Meta, not for other buttons.
  assert.deepEqual(await calls("#plain", { modifiers: ["Control"] }), [["plugin:opener|open_url", { url: inside }]]);
  assert.deepEqual(await calls("#plain", { modifiers: ["Shift"] }), [["plugin:opener|open_url", { url: inside }]]);
  assert.deepEqual(await calls("#plain", { modifiers: ["Control", "Alt"] }), []);
  assert.deepEqual(await calls("#plain", { modifiers: ["Control", "Meta"] }), []);
  assert.deepEqual(await calls("#plain", { modifiers: ["Control"], button: "middle" }), []);
  assert.deepEqual(await calls("#mail", { modifiers: ["Control"] }),
                   [["plugin:opener|open_url", { url: `mailto:info@${DOMAIN}` }]]);
  // Neither takes other schemes; a plain click on an inside link is left to the page.
  assert.deepEqual(await calls("#ftpblank"), []);
  assert.deepEqual(await calls("#plain"), []);
  assert.deepEqual(seen.errors, [], "the refused calls leave no unhandled rejection");
  await page.close();
});

test("plug-in scripts without a page bridge do nothing and throw nothing", async () => {
  const { page, seen } = await open(`<a id="blank" target="_blank" href="${service("/x")}">b</a>
    <a id="plain" href="${service("/x")}">p</a>`, { bridge: false });
  await page.click("#blank");
  await page.click("#plain", { modifiers: ["Control"] });
  await settle(page, seen);
  assert.deepEqual(seen.errors, []);
  assert.equal(await page.evaluate(() => __lastClickPrevented), true, "the shell handler still cancelled");
  await page.close();
});

test("window.open: outside addresses go out through the prefix, the rest to the page's own", async () => {
  const { page, seen } = await open("<p>ochish</p>", { openRecorder: true });
  const result = await page.evaluate(() => window.open("https://127.0.0.1:8080/w?q=1#f", "_blank", "width=10"));
  await settle(page, seen);
  assert.equal(result, null);
  assert.deepEqual(lines(seen), [
    "[Qorvelan] window.open called with: https://127.0.0.1:8080/w?q=1#f",
    "[Qorvelan] External window.open detected",
    "[Qorvelan] Handling external URL: https://127.0.0.1:8080/w?q=1#f",
  ]);
  assert.deepEqual(seen.navigations, [`${PREFIX}https//127.0.0.1:8080/w?q=1#f`]);
  assert.deepEqual(await page.evaluate(() => __opened), []);

  // No protocol test here: an outside mailto: address (no host) goes out the same way, resolved.
  seen.navigations.length = 0;
  assert.equal(await page.evaluate(() => window.open("mailto:a@b.uz")), null);
  await settle(page, seen);
  assert.deepEqual(seen.navigations, [`${PREFIX}mailto:a@b.uz`]);

  // Inside (relative or absolute, sub-domain included): the page's own window.open with all arguments.
  seen.console.length = 0;
  assert.equal(await page.evaluate(() => window.open("/testlar?b=2", "oyna", "popup")), "opened");
  assert.equal(await page.evaluate((u) => window.open(u), service("/x").replace(`//${DOMAIN}`, `//m.${DOMAIN}`)),
               "opened");
  assert.deepEqual(await page.evaluate(() => __opened), [
    ["/testlar?b=2", "oyna", "popup"],
    [service("/x").replace(`//${DOMAIN}`, `//m.${DOMAIN}`), undefined, undefined],
  ]);
  await settle(page, seen);
  assert.deepEqual(lines(seen), ["[Qorvelan] window.open called with: /testlar?b=2",
                                 `[Qorvelan] window.open called with: ${service("/x").replace(`//${DOMAIN}`, `//m.${DOMAIN}`)}`]);

  // No address: passed on as it came.
  await page.evaluate(() => { __opened.length = 0; window.open(); });
  assert.deepEqual(await page.evaluate(() => __opened), [[undefined, undefined, undefined]]);

  // Unresolvable: the error line, then the page's own window.open.
  await settle(page, seen);
  seen.console.length = 0;
  seen.navigations.length = 0;
  await page.evaluate(() => { __opened.length = 0; window.open("http://["); });
  assert.deepEqual(await page.evaluate(() => __opened), [["http://[", undefined, undefined]]);
  await settle(page, seen);
  const errors = seen.console.filter((m) => m.type === "error" && m.text.startsWith("[Qorvelan] Error in window.open:"));
  assert.equal(errors.length, 1);
  assert.deepEqual(seen.navigations, []);
  await page.close();
});

test("window.open of a look-alike host is diverted; the real window.open opens inside addresses", async () => {
  const { page, seen } = await open("<p>ochish</p>");
  const evil = `http://evil${DOMAIN}:${port}/`;
  assert.equal(await page.evaluate((u) => window.open(u), evil), null);
  await settle(page, seen);
  assert.deepEqual(seen.navigations, [`${PREFIX}http//evil${DOMAIN}:${port}/`]);
  pages.set("/popup", "<p>popup</p>");
  const [popup] = await Promise.all([context.waitForEvent("page"), page.evaluate(() => { window.open("/popup"); })]);
  await popup.waitForLoadState();
  assert.equal(popup.url(), service("/popup"));
  await popup.close();
  await page.close();
});
