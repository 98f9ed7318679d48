#!/usr/bin/env bash
# bench/url_parse/run.sh PATH/TO/bench_url_parse
# Builds nothing: give it the bench binary of an optimised build (e.g. build/release/bench_url_parse).
# Generates the corpus, times our parser and Node's URL over it in this same run, prints ns/URL
# for both and the ratio (ours / Node; the goal is at most 1.0).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bench="${1:?usage: bench/url_parse/run.sh PATH/TO/bench_url_parse}"
testdata="${QV_TESTDATA_DIR:-$root/host/tests/data}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
node "$here/make_corpus.js" "$testdata" "$root/host/tests/unit/url/extra-cases.json" "$work/corpus.json"

# Alternating runs, best of each: other work on the machine then weighs on both sides alike.
for run in 1 2 3; do
  "$bench" "$work/corpus.json" >>"$work/ours.jsonl"
  node "$here/node_bench.js" "$work/corpus.json" >>"$work/node.jsonl"
done

node - "$work/ours.jsonl" "$work/node.jsonl" <<'JS'
const fs = require('fs');
const best = (file) => fs.readFileSync(file, 'utf8').trim().split('\n').map(JSON.parse)
  .reduce((a, b) => ({ ...a, all_ns: Math.min(a.all_ns, b.all_ns), accepted_ns: Math.min(a.accepted_ns, b.accepted_ns) }));
const ours = best(process.argv[2]);
const ref = best(process.argv[3]);
const f = (x) => x.toFixed(2).padStart(8);
console.log(`corpus: ${ours.urls} URLs, ${ours.accepted} accepted by Node's URL`);
console.log(`                     all URLs   accepted only`);
console.log(`ours      ns/URL   ${f(ours.all_ns)}      ${f(ours.accepted_ns)}`);
console.log(`Node URL  ns/URL   ${f(ref.all_ns)}      ${f(ref.accepted_ns)}`);
console.log(`ratio (ours/Node)  ${f(ours.all_ns / ref.all_ns)}      ${f(ours.accepted_ns / ref.accepted_ns)}   (goal: <= 1.0)`);
JS
