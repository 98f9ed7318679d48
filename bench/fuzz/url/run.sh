#!/usr/bin/env bash
# bench/fuzz/url/run.sh SECONDS
# Builds the URL fuzz target with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# from the url and idna sources into build/fuzz/, then fuzzes for SECONDS seconds.
# Needs Debian's clang-14 and libclang-rt-14-dev, python3-idna and unicode-data.
set -euo pipefail
seconds="${1:?usage: bench/fuzz/url/run.sh SECONDS}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
out="$root/build/fuzz"
testdata="${QV_TESTDATA_DIR:-$root/../shared/testdata}"
cxx="${CXX_FUZZ:-clang++-14}"

if ! command -v "$cxx" >/dev/null; then
  echo "fuzz: $cxx not found (Debian packages clang-14 libclang-rt-14-dev)" >&2
  exit 2
fi
mkdir -p "$out/generated" "$out/url-corpus" "$out/url-artifacts"

# The IDNA Unicode tables come from the same generator the CMake build uses.
/usr/bin/python3 "$root/scripts/gen_idna_tables.py" --unicode-dir /usr/share/unicode --out-dir "$out/generated"

echo "fuzz: compiling"
"$cxx" -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$root/host/src" \
  "$root"/host/src/url/*.cpp "$root"/host/src/url/idna/*.cpp "$out"/generated/*.cpp \
  "$here/fuzz_url.cpp" -o "$out/url_fuzz"

# Seeds: every input of the test data, one file each (the first byte also picks the base).
/usr/bin/python3 - "$testdata" "$root/host/tests/unit/url/extra-cases.json" "$out/url-seeds" <<'PY'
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
    data = text.encode("utf-8", "replace")
    with open(os.path.join(seeds, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)
PY

echo "fuzz: running for ${seconds}s"
cd "$out"
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ./url_fuzz -max_total_time="$seconds" -max_len=1024 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -dict="$here/url.dict" -artifact_prefix="$out/url-artifacts/" "$out/url-corpus" "$out/url-seeds"
