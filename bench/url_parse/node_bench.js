// node node_bench.js CORPUS.json: times Node's built-in URL over the corpus the same way
// bench_url_parse times ours, and prints {"all_ns":…, "accepted_ns":…}.
'use strict';
const fs = require('fs');

const corpus = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));

function parseAll(entries) {
  let sink = 0;
  for (const [input, base] of entries) {
    try {
      const url = base === null ? new URL(input) : new URL(input, base);
      sink += url.href.length;
    } catch {
      sink += 1;
    }
  }
  return sink;
}

function timePerUrl(entries) {
  let sink = 0;
  for (let i = 0; i < 3; ++i) sink += parseAll(entries);
  let best = Infinity;
  for (let i = 0; i < 25; ++i) {
    const start = process.hrtime.bigint();
    sink += parseAll(entries);
    best = Math.min(best, Number(process.hrtime.bigint() - start));
  }
  return { ns: best / entries.length, sink };
}

const all = timePerUrl(corpus);
const accepted = timePerUrl(corpus.filter((e) => e[2]));
console.log(JSON.stringify({ all_ns: all.ns, accepted_ns: accepted.ns, sink: all.sink + accepted.sink }));
