#!/usr/bin/env bash
# bench/fuzz/run.sh SECONDS [TARGET...]
# Builds every fuzz target (clang-14, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build/fuzz and runs each for SECONDS seconds, one after the other in a single process each.
# Targets: url bridge_request content_scheme autostart (all when none is named).
# Prints executions, coverage and findings per target; exits 1 when any target found something
# (the reproducer is in build/fuzz/<target>/artifacts/, the run's output in build/fuzz/<target>/fuzz.log).
# The corpus of each target grows in build/fuzz/<target>/corpus/ and is reused by the next run.
set -euo pipefail
seconds="${1:?usage: bench/fuzz/run.sh SECONDS [TARGET...]}"
shift
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="$root/build/fuzz"
testdata="${QV_TESTDATA_DIR:-$root/host/tests/data}"
cxx="${CXX_FUZZ:-clang++-14}"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(url bridge_request content_scheme autostart)

declare -A max_len=([url]=1024 [bridge_request]=4096 [content_scheme]=512 [autostart]=2048)
for t in "${targets[@]}"; do
  [ -n "${max_len[$t]:-}" ] || { echo "fuzz: no target $t" >&2; exit 2; }
done
if ! command -v "$cxx" >/dev/null; then
  echo "fuzz: $cxx not found (Debian packages clang-14 libclang-rt-14-dev)" >&2
  exit 2
fi
for name in urltestdata-subset.json toascii-subset.json; do
  [ -f "$testdata/$name" ] || { echo "fuzz: published test data $testdata/$name missing" >&2; exit 2; }
done

echo "fuzz: building in $out"
mkdir -p "$out"
if ! { cmake -S "$here" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" && cmake --build "$out" -j "${JOBS:-2}"; } \
    >"$out/build.log" 2>&1; then
  tail -40 "$out/build.log" >&2
  echo "fuzz: build failed (build/fuzz/build.log)" >&2
  exit 2
fi

# URL seeds: every input of the published test data and of the unit tests' extra cases, one file each.
# The target resolves all but the first byte against a base, so each is also seeded behind a blank.
/usr/bin/python3 - "$testdata" "$root/host/tests/unit/url/extra-cases.json" "$out/url/seeds-testdata" <<'PY'
import hashlib, json, os, sys
testdata, extra, seeds = sys.argv[1:]
os.makedirs(seeds, exist_ok=True)
inputs = []
for name in ("urltestdata-subset.json", "toascii-subset.json"):
    for case in json.load(open(os.path.join(testdata, name), encoding="utf-8")):
        if isinstance(case, dict):
            inputs.append(case["input"] if "output" not in case else "https://" + case["input"] + "/x")
for case in json.load(open(extra, encoding="utf-8")):
    if isinstance(case, dict):
        inputs.append(case["input"])
for text in inputs:
    for data in (text.encode("utf-8", "replace"), b" " + text.encode("utf-8", "replace")):
        with open(os.path.join(seeds, hashlib.sha1(data).hexdigest()), "wb") as f:
            f.write(data)
PY

# One figure from libFuzzer's output: the final statistics and the last status line.
stat() { grep -o "^stat::$1: *[0-9]*" "$2" | tail -1 | grep -o '[0-9]*$' || echo "?"; }
status_field() { grep -E '^#[0-9]+' "$2" | tail -1 | grep -o "$1: [0-9]*" | grep -o '[0-9]*$' || echo "?"; }

summary="$out/summary.txt"
printf '%-15s %12s %8s %6s %7s %7s %8s  %s\n' target executions exec/s cov features corpus rss_mb findings >"$summary"
found=0
for t in "${targets[@]}"; do
  dir="$out/$t"
  mkdir -p "$dir/corpus"
  rm -rf "$dir/artifacts" && mkdir -p "$dir/artifacts"
  seed_dirs=("$here/$t/seeds")
  [ "$t" = url ] && seed_dirs+=("$out/url/seeds-testdata")
  dict=()
  [ -f "$here/$t/$t.dict" ] && dict=(-dict="$here/$t/$t.dict")
  echo "fuzz: $t for ${seconds}s"
  rc=0
  (cd "$dir" && ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$out/bin/${t}_fuzz" -max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" -artifact_prefix="$dir/artifacts/" \
    "$dir/corpus" "${seed_dirs[@]}") >"$dir/fuzz.log" 2>&1 || rc=$?
  findings="none"
  if [ "$rc" -ne 0 ] || [ "$(ls -A "$dir/artifacts")" ]; then
    found=1
    findings="FOUND (exit $rc): $(ls "$dir/artifacts" | tr '\n' ' ')"
    grep -m1 -B4 -A12 -E '^==[0-9]+== ?ERROR|runtime error:' "$dir/fuzz.log" >&2 || tail -20 "$dir/fuzz.log" >&2
  fi
  printf '%-15s %12s %8s %6s %7s %7s %8s  %s\n' "$t" "$(stat number_of_executed_units "$dir/fuzz.log")" \
    "$(stat average_exec_per_sec "$dir/fuzz.log")" "$(status_field cov "$dir/fuzz.log")" \
    "$(status_field ft "$dir/fuzz.log")" "$(status_field corp "$dir/fuzz.log")" \
    "$(stat peak_rss_mb "$dir/fuzz.log")" "$findings" >>"$summary"
done
cat "$summary"
if [ "$found" -ne 0 ]; then
  echo "fuzz: a target found a fault; see build/fuzz/<target>/fuzz.log and artifacts/" >&2
  exit 1
fi
