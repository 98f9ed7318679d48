// The page side of the message transport in the system web view: the page bridge with this backend's
// message channel script written in as its poster, run in a context shaped like the web view's page
// (a `chrome.webview` message port, a fetch that the engine refuses). The host's side is played here.
//
// Usage: node --test win32_message_channel.test.cjs  (QV_SOURCE_DIR names the repository root)

'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const vm = require('node:vm');
const { webcrypto } = require('node:crypto');

const root = process.env.QV_SOURCE_DIR || path.resolve(__dirname, '../../..');
const read = (relative) => fs.readFileSync(path.join(root, relative), 'utf8');
const channelSource = read('host/src/framework/win32/webview/scripts/message_channel.js');
// As the host composes it: the poster first, then the configuration as data.
const bridgeSource = read('host/src/framework/bridge/bridge.js')
  .replace('__QORVELAN_MESSAGE_POSTER__', () => channelSource)
  .replace('__QORVELAN_BRIDGE_CONFIG__', () => JSON.stringify({
    key: 'run-key-0123456789ab',
    window: 'main',
    webview: 'main',
    ipcBase: 'http://ipc.localhost/',
    schemeBases: { qorvelan: 'http://qorvelan.localhost/', ipc: 'http://ipc.localhost/' },
    messageHandler: 'qorvelanIpc',
  }));

// A page of the web view: what the page posts is recorded; the host answers with deliver().
function makePage({ fetchRefused = true } = {}) {
  const port = new EventTarget();
  const posted = [];
  const fetches = [];
  const waiting = [];
  port.postMessage = (message) => {
    posted.push(JSON.parse(JSON.stringify(message)));
    waiting.splice(0).forEach((check) => check());
  };
  // Resolves once `count` messages have been posted; fails after a generous time.
  const whenPosted = (count) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${posted.length} of ${count} messages posted`)), 30000);
    const check = () => {
      if (posted.length < count) return waiting.push(check);
      clearTimeout(timer);
      return resolve();
    };
    check();
  });
  const page = {
    chrome: { webview: port },
    crypto: webcrypto,
    setTimeout,
    console,
  };
  if (fetchRefused) {
    page.fetch = (address, init) => {
      fetches.push({ address, init });
      return Promise.reject(new TypeError('Failed to fetch'));
    };
  }
  page.window = page;
  const context = vm.createContext(page);
  vm.runInContext(bridgeSource, context);
  const deliver = (data) => {
    const event = new Event('message');
    event.data = data;
    port.dispatchEvent(event);
  };
  return { page, posted, fetches, whenPosted, deliver, run: (code) => vm.runInContext(code, context) };
}

test('the page gets the bridge and nothing of its channel: no other engine\'s namespace is imitated', () => {
  const { page, run } = makePage();
  assert.equal(Object.getOwnPropertyDescriptor(page, 'webkit'), undefined);
  assert.equal(run('typeof window.webkit'), 'undefined');
  assert.equal(run('window.isQorvelanDesktop'), true);
  assert.equal(run('typeof window.__qorvelan.call'), 'function');
});

test('the page cannot put another post function in place of the one the bridge captured', async () => {
  const { posted, fetches, whenPosted, deliver, run } = makePage();
  run(`window.forged = [];
    const forge = (message) => { window.forged.push(message); };
    window.chrome.webview.postMessage = forge;
    window.chrome = { webview: { postMessage: forge, addEventListener() {} } };`);
  const result = run("window.__qorvelan.call('greet', { name: 'Ali' })");
  await whenPosted(1);
  assert.equal(fetches.length, 1);
  assert.equal(posted.length, 1, 'the call went through the channel the bridge found at its start');
  assert.equal(run('window.forged.length'), 0);
  deliver({ kind: 'reply', callback: posted[0].callback, ok: true, body: 'salom' });
  assert.equal(await result, 'salom');
});

test('a call the engine refuses to fetch goes out as one message and settles with the reply', async () => {
  const { posted, fetches, whenPosted, deliver, run } = makePage();
  const result = run("window.__qorvelan.call('plugin:window|title', { a: 1 })");
  await whenPosted(1);
  assert.equal(fetches.length, 1, 'the POST transport was tried first');
  assert.equal(fetches[0].address, 'http://ipc.localhost/plugin%3Awindow%7Ctitle');
  assert.equal(posted.length, 1);
  const call = posted[0];
  assert.deepEqual(
    { ...call, callback: 0, error: 0 },
    { cmd: 'plugin:window|title', callback: 0, error: 0, payload: { a: 1 }, payloadKind: 'json', options: {},
      key: 'run-key-0123456789ab', primaryBlocked: true },
  );
  deliver({ kind: 'reply', callback: call.callback + 1, ok: true, body: 'not this call' });
  deliver({ kind: 'reply', callback: call.callback, ok: true, body: 'Fake title' });
  deliver({ kind: 'reply', callback: call.callback, ok: true, body: 'a second reply' });
  assert.equal(await result, 'Fake title');

  // The document keeps to the message channel afterwards; an error reply rejects.
  const refused = run("window.__qorvelan.call('plugin:shell|open', new Uint8Array([1, 2, 255]))");
  await whenPosted(2);
  assert.equal(fetches.length, 1);
  assert.equal(posted.length, 2);
  assert.deepEqual([posted[1].payloadKind, posted[1].payload], ['bytes', [1, 2, 255]]);
  deliver({ kind: 'reply', callback: posted[1].callback, ok: false, body: 'Command plugin:shell|open not allowed by ACL' });
  await assert.rejects(refused, (error) => error === 'Command plugin:shell|open not allowed by ACL');
});

test('the channel alone hands the bridge each reply as it came, byte marker included', async () => {
  const port = new EventTarget();
  const posted = [];
  port.postMessage = (message) => posted.push(message);
  const page = { chrome: { webview: port } };
  page.window = page;
  const context = vm.createContext(page);
  const postCall = vm.runInContext(channelSource, context)('qorvelanIpc');
  const first = postCall({ cmd: 'a', callback: 1 });
  const second = postCall({ cmd: 'b', callback: 2 });
  assert.deepEqual(posted.map((m) => m.cmd), ['a', 'b']);
  const deliver = (data) => {
    const event = new Event('message');
    event.data = data;
    port.dispatchEvent(event);
  };
  deliver({ kind: 'reply', callback: 2, ok: true, body: [0, 255], bytes: true });
  deliver({ kind: 'reply', callback: 1, ok: 'yes', body: 'x' });
  assert.deepEqual({ ...(await second) }, { ok: true, body: [0, 255], bytes: true });
  assert.deepEqual({ ...(await first) }, { ok: false, body: 'x', bytes: false });
});

test('a page without fetch uses the message channel from the start', async () => {
  const { posted, whenPosted, deliver, run } = makePage({ fetchRefused: false });
  const result = run("window.__qorvelan.call('greet', { name: 'Ali' })");
  await whenPosted(1);
  assert.equal(posted.length, 1);
  deliver({ kind: 'reply', callback: posted[0].callback, ok: true, body: { text: '</script>\u2028' } });
  assert.deepEqual(await result, { text: '</script>\u2028' });
});

test('a call the host drops stays pending, also once a later call has its reply', async () => {
  const { posted, whenPosted, deliver, run } = makePage();
  let settled = false;
  run("window.__qorvelan.call('greet', {})").then(() => { settled = true; }, () => { settled = true; });
  await whenPosted(1);
  const later = run("window.__qorvelan.call('greet', { later: true })");
  await whenPosted(2);
  deliver({ kind: 'reply', callback: posted[1].callback, ok: true, body: 'later' });
  assert.equal(await later, 'later');
  assert.equal(settled, false);
  assert.equal(posted.length, 2, 'nothing was sent again');
});

test('window events reach the page subscribers of their name', async () => {
  const { deliver, run } = makePage();
  run("window.received = []; window.__qorvelan.events.listen('qorvelan://drag-drop', (e) => window.received.push(e));");
  deliver({ kind: 'event', event: 'qorvelan://drag-drop', payload: { paths: ['C:\\a.txt'], position: { x: 3, y: 4 } } });
  deliver({ kind: 'event', event: 'qorvelan://drag-leave', payload: null });
  deliver({ kind: 'event', event: 42, payload: null });
  deliver('a plain text message');
  assert.deepEqual(JSON.parse(run('JSON.stringify(window.received)')), [
    { event: 'qorvelan://drag-drop', payload: { paths: ['C:\\a.txt'], position: { x: 3, y: 4 } } },
  ]);
});
