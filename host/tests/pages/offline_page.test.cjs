// The offline page from the source tree, served as the failed service address in the system chromium,
// as the Windows program serves it. Every request is answered by the test (routes): the service is
// "down" (its requests aborted) until a test brings it back.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");

const { launchChromium } = require("./chromium.cjs");

const PAGE = fs.readFileSync(process.env.QV_OFFLINE_PAGE, "utf8");
const ADDRESS = "https://xizmat.test/darslar?bob=3";
const SERVICE_PAGE = "<title>darslar</title><p>darslar</p>";
// The program's own try, as the shell's header writes it.
const TRY_AGAIN = JSON.parse(
    fs.readFileSync(process.env.QV_PAGE_RECOVERY_HEADER, "utf8").match(/kUnreachableRetryScript =\s*("(?:[^"\\]|\\.)*")/)[1]);

let context;

before(async () => {
  context = await launchChromium("offline");
});

after(async () => {
  if (context) await context.close();
});

// Opens the offline page at the service address. `service.answer` decides what the service's later
// requests get: null while it is down (aborted), else a function of the request. While `service.hold`
// is a promise, a request of the service that is down fails only once it settles.
async function openOfflinePage() {
  const page = await context.newPage();
  const service = { answer: null, hold: null, documents: 0, probes: [], other: [] };
  let served = false;
  await page.route("**/*", async (route) => {
    const request = route.request();
    if (request.url() !== ADDRESS) {
      service.other.push(request.url());
      return route.abort();
    }
    if (request.resourceType() === "document") {
      if (!served) {
        served = true;
        return route.fulfill({ status: 200, contentType: "text/html; charset=utf-8", body: PAGE });
      }
      service.documents += 1;
    } else {
      service.probes.push({ type: request.resourceType(), method: request.method() });
    }
    if (!service.answer) {
      if (service.hold) await service.hold;  // the test decides when this question fails
      return route.abort("internetdisconnected");
    }
    return route.fulfill(service.answer(request));
  });
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error" && !/ERR_INTERNET_DISCONNECTED/.test(message.text())) problems.push(message.text());
  });
  await page.goto(ADDRESS);
  assert.equal(await page.title(), "Xizmatga ulanib bo'lmadi");
  // Marks this document: a load of any other, even the same page again, loses it.
  await page.evaluate(() => { window.shownOnce = true; });
  return { page, service, problems };
}

const settle = (page) => page.waitForTimeout(500);
// The title of whatever document is shown once it has one; "" while none is there.
const titleOf = (page) => page.title().catch(() => "");
const stillShown = (page) => page.evaluate(() => window.shownOnce === true);
const serviceIsBack = () => ({ status: 200, contentType: "text/html", body: SERVICE_PAGE });

async function waitFor(condition, what) {
  const deadline = Date.now() + 20000;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error("timed out waiting for " + what);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

test("while the service is down, the program's try only asks: the page stays, with nothing in between", async () => {
  const { page, service, problems } = await openOfflinePage();
  await page.evaluate(TRY_AGAIN);
  await waitFor(async () => service.probes.length === 1, "the question");
  await settle(page);
  assert.ok(await stillShown(page), "the same document, never a reload");
  assert.equal(service.documents, 0);
  assert.deepEqual(service.probes[0], { type: "fetch", method: "GET" });

  // Tries that come while one is asking add nothing (the service holds its answer meanwhile) ...
  let fail;
  service.hold = new Promise((resolve) => { fail = resolve; });
  await page.evaluate(() => { window.__qorvelanTryAgain(); window.__qorvelanTryAgain(); });
  await waitFor(async () => service.probes.length === 2, "the second question");
  await page.evaluate(TRY_AGAIN);
  await settle(page);
  assert.equal(service.probes.length, 2);
  // ... and a try after a failed one asks again.
  service.hold = null;
  fail();
  await settle(page);
  await page.evaluate(TRY_AGAIN);
  await waitFor(async () => service.probes.length === 3, "a question after the failed one");
  await settle(page);
  assert.equal(service.probes.length, 3);
  assert.ok(await stillShown(page));
  assert.deepEqual(service.other, []);
  assert.deepEqual(problems, [], "the page's policy lets its own script and question through");
  await page.close();
});

test("once the service answers, the page loads the address again", async () => {
  const toSignIn = (request) => request.resourceType() === "document"
    ? serviceIsBack()
    : { status: 302, headers: { location: "https://xizmat.test/kirish" } };
  for (const answer of [serviceIsBack, toSignIn]) {
    const { page, service } = await openOfflinePage();
    service.answer = answer;
    await page.evaluate(TRY_AGAIN);
    await waitFor(async () => (await titleOf(page)) === "darslar", "the address loaded again");
    assert.equal(service.documents, 1);
    assert.equal(service.probes.length, 1, "a redirect is the service's answer too");
    await page.close();
  }
});

test("the button asks first too, and a click while down leaves the page as it is", async () => {
  const { page, service } = await openOfflinePage();
  const button = page.getByRole("button", { name: "Qayta urinish" });
  await button.click();
  await waitFor(async () => service.probes.length === 1, "the button's question");
  await settle(page);
  assert.ok(await stillShown(page), "a click while down leaves the page as it is");
  assert.equal(service.documents, 0);

  service.answer = serviceIsBack;
  await button.click();
  await waitFor(async () => (await titleOf(page)) === "darslar", "the service's own page");
  assert.equal(service.documents, 1);
  await page.close();
});
