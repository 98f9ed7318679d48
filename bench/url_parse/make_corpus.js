// node make_corpus.js TESTDATA_DIR EXTRA_CASES.json OUT.json
// Writes the benchmark corpus: every input of the published test data and our own cases, plus a few
// thousand generated URLs of the kinds a browser sees (long queries, IDN hosts, IPv6, relative
// references). Entries are [input, base or null, accepted by Node's URL]. Deterministic.
'use strict';
const fs = require('fs');
const path = require('path');

const [testdataDir, extraCases, outFile] = process.argv.slice(2);
if (!outFile) {
  console.error('usage: node make_corpus.js TESTDATA_DIR EXTRA_CASES.json OUT.json');
  process.exit(2);
}

const entries = [];
const add = (input, base = null) => entries.push([input, base]);

for (const file of [path.join(testdataDir, 'urltestdata-subset.json'), extraCases]) {
  for (const c of JSON.parse(fs.readFileSync(file, 'utf8'))) {
    if (typeof c === 'object') add(c.input, c.base ?? null);
  }
}
for (const c of JSON.parse(fs.readFileSync(path.join(testdataDir, 'toascii-subset.json'), 'utf8'))) {
  if (typeof c === 'object') add(`https://${c.input}/x`);
}

// mulberry32: small, seeded, the same corpus on every run.
let seed = 0x5eed1234;
function random() {
  seed = (seed + 0x6d2b79f5) | 0;
  let t = seed;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const pick = (list) => list[Math.floor(random() * list.length)];
const int = (lo, hi) => lo + Math.floor(random() * (hi - lo + 1));
const hex = (n) => Array.from({ length: n }, () => '0123456789abcdef'[int(0, 15)]).join('');
const word = () => pick(['test', 'savol', 'javob', 'bilet', 'yol', 'belgi', 'imtihon', 'natija', 'user', 'api',
  'static', 'img', 'assets', 'v1', 'v2', 'login', 'profile', 'search', 'news', 'article', 'category', 'index']);

const asciiHosts = ['qorvelan.uz', 'www.qorvelan.uz', 'api.qorvelan.uz', 'cdn.qorvelan.uz', 'static.example.com',
  'www.example.org', 'accounts.example.net', 'maps.example.com', 'WWW.Example.COM', 'sub.domain.example.co.uk'];
const idnHosts = ['тест.uz', 'йўл.qorvelan.uz', 'münchen.example', 'bücher.example.de', '例え.テスト', 'пример.рф',
  'xn--e1aybc.uz', 'straße.example', 'ÖBB.example.at', 'ελληνικά.example'];
const ipv6Hosts = ['[2001:db8::1]', '[::1]', '[2001:0db8:0000:0000:0000:ff00:0042:8329]', '[fe80::1ff:fe23:4567:890a]',
  '[::ffff:192.168.1.1]', '[2001:db8:85a3::8a2e:370:7334]'];
const ipv4Hosts = ['127.0.0.1', '192.168.0.10', '10.0.0.1', '0x7f.1', '2130706433'];
const schemes = ['https', 'https', 'https', 'http', 'wss'];

function pathPart() {
  const segments = Array.from({ length: int(0, 5) }, () => pick([word(), word(), hex(int(4, 12)),
    'йўл-белгилари', 'a%20b', 'file.html', '..', '.', 'x y', 'logo.png']));
  return '/' + segments.join('/');
}
function longQuery() {
  const params = Array.from({ length: int(5, 25) }, () => `${word()}=${pick([hex(int(2, 40)), 'uz', 'ru',
    'a b', 'qorvelan.uz/x?y', '%D1%82%D0%B5%D1%81%D1%82', 'тест', String(int(0, 99999)), "it's", '<b>'])}`);
  return '?' + params.join('&');
}
function absolute(hosts) {
  const scheme = pick(schemes);
  const port = random() < 0.2 ? `:${pick([443, 80, 8080, 8443, 3000])}` : '';
  const creds = random() < 0.05 ? `${word()}:${hex(6)}@` : '';
  const query = random() < 0.6 ? longQuery() : '';
  const frag = random() < 0.2 ? `#${pick([word(), 'section-' + int(1, 20), 'top'])}` : '';
  return `${scheme}://${creds}${pick(hosts)}${port}${pathPart()}${query}${frag}`;
}
const relativeRefs = () => pick([`../${word()}/${word()}.png`, `?page=${int(1, 50)}&lang=uz`, `#${word()}`,
  `//cdn.qorvelan.uz/${word()}.js`, `/${word()}/${word()}?${word()}=${hex(8)}`, `${word()}.html`, './', '../../',
  `${word()}/${word()}/../${word()}`, `\\\\evil.example\\${word()}`]);

for (let i = 0; i < 1500; ++i) add(absolute(asciiHosts));
for (let i = 0; i < 400; ++i) add(absolute(idnHosts));
for (let i = 0; i < 300; ++i) add(absolute(ipv6Hosts));
for (let i = 0; i < 200; ++i) add(absolute(ipv4Hosts));
for (let i = 0; i < 1200; ++i) add(relativeRefs(), absolute(asciiHosts));
for (let i = 0; i < 100; ++i) add(pick([`mailto:${word()}@qorvelan.uz`, `javascript:void(${i})`, `data:text/plain,${word()}`,
  `file:///C:/Users/${word()}/${word()}.txt`, `tel:+99871${int(1000000, 9999999)}`]));

const corpus = entries.map(([input, base]) => [input, base, URL.canParse(input, base ?? undefined)]);
fs.writeFileSync(outFile, JSON.stringify(corpus));
