// The system chromium as the page tests start it: headless, a throw-away profile, nothing of its own
// on the network.
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const { chromium } = require(path.join(process.env.QV_PAGES_MODULES, "playwright-core"));

function launchChromium(profileName) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `qv-${profileName}-`));
  return chromium.launchPersistentContext(profile, {
    executablePath: process.env.QV_CHROMIUM,
    headless: true,
    viewport: { width: 800, height: 600 },
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
}

module.exports = { launchChromium };
