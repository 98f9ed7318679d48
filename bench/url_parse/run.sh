#!/usr/bin/env bash
# bench/url_parse/run.sh PATH/TO/bench_url_parse
# Builds nothing: give it the bench binary of an optimised build (e.g. build/release/bench_url_parse).
# Generates the corpus, times our parser and Node's URL over it in this same run, prints ns/URL
# for both and the ratio (ours / Node; the goal is at most 1.0).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bench="${1:?usage: bench/url_parse/run.sh PATH/TO/bench_url_parse}"
testdata="${QV_TESTDATA_DIR:-$root/../shared/testdata}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
node "$here/make_corpus.js" "$testdata" "$root/host/tests/unit/url/extra-cases.json" "$work/corpus.json"

"$bench" "$work/corpus.json" >"$work/ours.json"
node "$here/node_bench.js" "$work/corpus.json" >"$work/node.json"

node - "$work/ours.json" "$work/node.json" <<'JS'
const fs = require('fs');
const ours = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const ref = JSON.parse(fs.readFileSync(process.argv[3], 'utf8'));
const f = (x) => x.toFixed(2).padStart(8);
console.log(`corpus: ${ours.urls} URLs, ${ours.accepted} accepted by Node's URL`);
console.log(`                     all URLs   accepted only`);
console.log(`ours      ns/URL   ${f(ours.all_ns)}      ${f(ours.accepted_ns)}`);
console.log(`Node URL  ns/URL   ${f(ref.all_ns)}      ${f(ref.accepted_ns)}`);
console.log(`ratio (ours/Node)  ${f(ours.all_ns / ref.all_ns)}      ${f(ours.accepted_ns / ref.accepted_ns)}   (goal: <= 1.0)`);
JS
