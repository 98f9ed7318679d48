// The loader page exactly as this build embeds it (the generator's served copy in <build>/frontend),
// served at the local content origin in the system chromium. Every request is answered by the test
// itself (routes), so nothing reaches the network. For inspecting the page the service answers its
// redirect with 204 No Content, which leaves the loader page in place; requests to it are counted.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const crypto = require("node:crypto");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const { chromium } = require(path.join(process.env.QV_PAGES_MODULES, "playwright-core"));

const SITE = process.env.QV_FRONTEND_DIR;
const MANIFEST = JSON.parse(fs.readFileSync(path.join(SITE, "manifest.json"), "utf8"));
const LOCAL_ORIGIN = "http://qorvelan.localhost";
const SERVICE_HOME = MANIFEST.service_url + "/";
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml" };

let context;

before(async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "qv-loader-"));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.QV_CHROMIUM,
    headless: true,
    viewport: { width: 800, height: 600 },
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
});

after(async () => {
  if (context) await context.close();
});

const fileText = (served) => fs.readFileSync(path.join(SITE, served), "utf8");

// Records, on this side, every navigation the page starts (before any request is made for it).
const NAVIGATION_RECORDER = `
  navigation.addEventListener("navigate", (event) => { __qvNavigationStarted(event.destination.url); });`;

// Opens the loader page and waits for its redirect. With `stay`, the service answers 204 and the
// loader page remains, loaded, with `navigations` the navigations it started; otherwise the service
// answers with a page of its own.
async function openLoader({ stay = true } = {}) {
  const page = await context.newPage();
  const requests = { local: [], service: [], other: [] };
  const navigations = [];
  await page.exposeFunction("__qvNavigationStarted", (url) => navigations.push(url));
  await page.addInitScript({ content: NAVIGATION_RECORDER });
  await page.route("**/*", async (route) => {
    const url = new URL(route.request().url());
    if (url.origin === LOCAL_ORIGIN) {
      requests.local.push(url.pathname);
      const served = url.pathname === "/" ? "/index.html" : url.pathname;
      if (!MANIFEST.files.includes(served)) return route.fulfill({ status: 404, body: "" });
      return route.fulfill({
        status: 200,
        contentType: TYPES[path.extname(served)],
        body: fs.readFileSync(path.join(SITE, served)),
      });
    }
    if (route.request().url() === SERVICE_HOME) {
      requests.service.push(route.request().url());
      if (stay) return route.fulfill({ status: 204, body: "" });
      return route.fulfill({ status: 200, contentType: "text/html", body: "<title>xizmat</title><p>xizmat</p>" });
    }
    requests.other.push(route.request().url());
    return route.abort();
  });
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.goto(LOCAL_ORIGIN + "/", { waitUntil: "commit" });
  const deadline = Date.now() + 20000;
  while (requests.service.length === 0 && Date.now() < deadline) await page.waitForTimeout(20);
  if (stay) {
    // Playwright's own load tracking waits for the cancelled navigation; ask the document instead. Once
    // it has loaded, its scripts have run.
    while (Date.now() < deadline && await page.evaluate(() => document.readyState) !== "complete") {
      await page.waitForTimeout(20);
    }
    // Reported after every navigation the page started before: once it is here, they all are.
    await page.evaluate(() => __qvNavigationStarted("[sinov]"));
    navigations.pop();
  }
  return { page, requests, navigations, errors };
}

test("document: elements in order, attributes, title and description characters", async () => {
  const { page } = await openLoader();
  const head = await page.evaluate(() => Array.from(document.head.children, (e) => ({
    tag: e.tagName.toLowerCase(),
    attributes: Object.fromEntries(Array.from(e.attributes, (a) => [a.name, a.value])),
    text: e.textContent,
  })));
  const script = MANIFEST.files.find((f) => f.endsWith(".js"));
  const stylesheet = MANIFEST.files.find((f) => f.endsWith(".css"));
  const favicon = head[1].attributes.href;
  assert.deepEqual(head, [
    { tag: "meta", attributes: { charset: "UTF-8" }, text: "" },
    { tag: "link", attributes: { rel: "icon", type: "image/svg+xml", href: favicon }, text: "" },
    { tag: "meta", attributes: { name: "viewport", content: "width=device-width, initial-scale=1.0" }, text: "" },
    { tag: "meta", attributes: { name: "description",
      content: "Haydovchilik guvohnomasi imtihoniga tayyorgarlik ko'rish uchun desktop dastur" }, text: "" },
    { tag: "title", attributes: {}, text: "Yo\u2018l harakati qoidalari bo\u2018yicha testlar" },
    { tag: "script", attributes: { type: "module", crossorigin: "", src: script }, text: "" },
    { tag: "link", attributes: { rel: "stylesheet", crossorigin: "", href: stylesheet }, text: "" },
  ]);
  assert.ok(MANIFEST.files.includes(favicon) && favicon.endsWith(".svg") && favicon.lastIndexOf("/") === 0);
  assert.equal(await page.evaluate(() => document.documentElement.lang), "uz");
  assert.equal(await page.evaluate(() => document.doctype && document.doctype.name), "html");
  assert.equal(await page.evaluate(() => document.compatMode), "CSS1Compat");

  // The served bytes: two U+2018 and no ASCII apostrophe in the title, one in the description.
  const html = fileText("index.html");
  const title = html.match(/<title>([^<]*)<\/title>/)[1];
  assert.equal([...title].filter((c) => c === "\u2018").length, 2);
  assert.ok(!title.includes("'"));
  const description = html.match(/name="description" content="([^"]*)"/)[1];
  assert.equal([...description].filter((c) => c === "'").length, 1);
  assert.equal(await page.title(), "Yo\u2018l harakati qoidalari bo\u2018yicha testlar");
  await page.close();
});

test("rendered tree under #root: classes, text, nothing else", async () => {
  const { page, errors } = await openLoader();
  const tree = await page.evaluate(() => {
    const describe = (e) => ({
      tag: e.tagName.toLowerCase(),
      className: e.getAttribute("class"),
      text: e.children.length === 0 ? e.textContent : null,
      children: Array.from(e.children, describe),
    });
    return Array.from(document.getElementById("root").childNodes, (n) => n.nodeType === 1 ? describe(n) : n.nodeType);
  });
  assert.deepEqual(tree, [{
    tag: "div", className: "app-loader", text: null, children: [{
      tag: "div", className: "loader-content", text: null, children: [
        { tag: "div", className: "spinner", text: "", children: [] },
        { tag: "p", className: null, text: "Qorvelan yuklanmoqda...", children: [] },
      ],
    }],
  }]);
  // The body holds only #root besides whitespace.
  assert.deepEqual(await page.evaluate(() => Array.from(document.body.children, (e) => e.id)), ["root"]);
  assert.deepEqual(errors, []);
  await page.close();
});

test("stylesheet: rules in order and what they make of the page", async () => {
  const { page } = await openLoader();
  const rules = await page.evaluate(() => Array.from(document.styleSheets[0].cssRules, (r) =>
    r.type === CSSRule.KEYFRAMES_RULE ? `@keyframes ${r.name} ${r.cssRules[0].keyText}` : r.selectorText));
  assert.deepEqual(rules, ["body", ".app-loader", ".loader-content", ".spinner", "@keyframes spin 100%"]);
  const style = await page.evaluate(() => {
    const pick = (selector, names) => {
      const computed = getComputedStyle(document.querySelector(selector));
      return Object.fromEntries(names.map((n) => [n, computed.getPropertyValue(n)]));
    };
    return {
      body: pick("body", ["margin-top", "padding-left", "background-color", "color", "display", "justify-content",
                          "align-items", "height"]),
      fontFamily: document.styleSheets[0].cssRules[0].style.getPropertyValue("font-family"),
      loader: pick(".app-loader", ["display", "justify-content", "align-items"]),
      content: pick(".loader-content", ["text-align"]),
      spinner: pick(".spinner", ["width", "height", "border-top-width", "border-left-style", "border-left-color",
                                 "border-top-color", "border-top-left-radius", "animation-name", "animation-duration",
                                 "animation-timing-function", "animation-iteration-count", "margin-top",
                                 "margin-bottom"]),
      spinnerCentreX: (() => {
        const r = document.querySelector(".spinner").getBoundingClientRect();
        return r.left + r.width / 2;
      })(),
      // Layout boxes: the ring turns, so its client rectangle grows and shrinks.
      textTop: document.querySelector(".loader-content p").offsetTop,
      spinnerBottom: document.querySelector(".spinner").offsetTop + document.querySelector(".spinner").offsetHeight,
      keyframe: document.styleSheets[0].cssRules[4].cssRules[0].style.getPropertyValue("transform"),
    };
  });
  assert.deepEqual(style.body, {
    "margin-top": "0px", "padding-left": "0px", "background-color": "rgb(26, 26, 26)", color: "rgb(255, 255, 255)",
    display: "flex", "justify-content": "center", "align-items": "center", height: "600px",
  });
  assert.equal(style.fontFamily, "system-ui, -apple-system, sans-serif");
  assert.deepEqual(style.loader, { display: "flex", "justify-content": "center", "align-items": "center" });
  assert.deepEqual(style.content, { "text-align": "center" });
  assert.deepEqual(style.spinner, {
    width: "50px", height: "50px", "border-top-width": "4px", "border-left-style": "solid",
    "border-left-color": "rgba(255, 255, 255, 0.3)", "border-top-color": "rgb(255, 255, 255)",
    "border-top-left-radius": "50%", "animation-name": "spin", "animation-duration": "1s",
    "animation-timing-function": "ease-in-out", "animation-iteration-count": "infinite",
    "margin-top": "0px", "margin-bottom": "20px",
  });
  assert.ok(Math.abs(style.spinnerCentreX - 400) <= 0.5, String(style.spinnerCentreX));  // centred (turning keeps it)
  assert.equal(style.textTop - style.spinnerBottom, 20);  // the ring's margin (collapsing with the paragraph's 1em)
  assert.equal(style.keyframe, "rotate(360deg)");
  await page.close();
});

test("stylesheet: each rule's declarations are exactly the specified ones", async () => {
  const { page } = await openLoader();
  const specified = {
    body: "margin:0;padding:0;background-color:#1a1a1a;color:#fff;font-family:system-ui,-apple-system,sans-serif;" +
          "display:flex;justify-content:center;align-items:center;height:100vh",
    ".app-loader": "display:flex;justify-content:center;align-items:center;height:100%;width:100%",
    ".loader-content": "text-align:center",
    ".spinner": "width:50px;height:50px;border:4px solid rgba(255,255,255,.3);border-radius:50%;" +
                "border-top-color:#fff;animation:spin 1s ease-in-out infinite;margin:0 auto 20px",
  };
  // Both sides go through the same CSS parser, so only the declarations themselves are compared.
  const compared = await page.evaluate((wanted) => {
    const normalise = (text) => {
      const scratch = document.createElement("div");
      scratch.style.cssText = text;
      return scratch.style.cssText;
    };
    const rules = Array.from(document.styleSheets[0].cssRules);
    const out = {};
    for (const [selector, text] of Object.entries(wanted)) {
      const rule = rules.find((r) => r.selectorText === selector);
      out[selector] = [rule ? rule.style.cssText : null, normalise(text)];
    }
    const keyframes = rules.find((r) => r.type === CSSRule.KEYFRAMES_RULE);
    out.keyframes = [keyframes.cssText.replace(/\s+/g, ""), "@keyframesspin{100%{transform:rotate(360deg);}}"];
    return out;
  }, specified);
  for (const [selector, [actual, wanted]] of Object.entries(compared)) assert.equal(actual, wanted, selector);
  await page.close();
});

test("forwards once to the service home URL with a trailing slash", async () => {
  // Held by a 204, the loaded page has started one navigation, to the service, and not another.
  const held = await openLoader();
  assert.deepEqual(held.navigations, [SERVICE_HOME]);
  assert.deepEqual(held.requests.service, [SERVICE_HOME]);
  assert.equal(held.page.url(), LOCAL_ORIGIN + "/");
  await held.page.close();

  const { page, requests, errors } = await openLoader({ stay: false });
  await page.waitForURL(SERVICE_HOME);
  assert.deepEqual(requests.service, [SERVICE_HOME]);
  assert.equal(await page.title(), "xizmat");
  assert.deepEqual(requests.other, []);  // nothing but the local origin and the service was asked for
  const script = MANIFEST.files.find((f) => f.endsWith(".js"));
  const stylesheet = MANIFEST.files.find((f) => f.endsWith(".css"));
  for (const wanted of ["/", script, stylesheet]) assert.ok(requests.local.includes(wanted), wanted);
  assert.deepEqual(errors, []);
  await page.close();
});

test("build output: hashed names follow their content, and the recorded digest is the script's", () => {
  for (const served of MANIFEST.files.filter((f) => f.startsWith("/assets/"))) {
    const hash = crypto.createHash("sha256").update(fs.readFileSync(path.join(SITE, served))).digest("base64url");
    assert.equal(served, `/assets/index-${hash.slice(0, 8)}${path.extname(served)}`);
  }
  const script = MANIFEST.files.find((f) => f.endsWith(".js"));
  const digest = crypto.createHash("sha256").update(fs.readFileSync(path.join(SITE, script))).digest("base64");
  assert.deepEqual(MANIFEST.script_digests, [`'sha256-${digest}'`]);
  // Test builds add their own pages under /__sinov/; the shipped front-end is five files.
  assert.equal(MANIFEST.files.filter((f) => !f.startsWith("/__sinov/")).length, 5);
});
