#!/usr/bin/env bash
# The auto-start record must carry the executable's path whole, also beyond MAX_PATH and with non-ASCII
# names. A copy of the path helper is started from such a folder and reports what it sees.
# Wine refuses to start programs from paths this long from inside, so the copy is started from here.
# Usage: autostart_long_path_test.sh WINE_RUN PREFIX HELPER_EXE
set -euo pipefail
wine_run="$1"; prefix="$2"; helper="$3"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
folder="$work"
for i in $(seq 1 12); do folder="$folder/Ўқув йўли 😀 folder $i"; done
mkdir -p "$folder"
copy="$folder/qorvelan desktop.exe"
cp "$helper" "$copy"

# Wine shows the Linux root as drive Z:.
to_windows() { printf 'Z:%s' "${1//\//\\}"; }
expected="$(to_windows "$copy")"
units=$(( $(printf '%s' "$expected" | iconv -f UTF-8 -t UTF-16LE | wc -c) / 2 ))
if (( units <= 260 )); then
  echo "test folder too short: $units UTF-16 units" >&2
  exit 1
fi

"$wine_run" --start-marked "$prefix" "$copy" "$(to_windows "$work/report.txt")"
reported="$(cat "$work/report.txt")"
if [[ "$reported" != "$expected" ]]; then
  printf 'expected (%d UTF-16 units): %s\nreported: %s\n' "$units" "$expected" "$reported" >&2
  exit 1
fi
echo "path of $units UTF-16 units reported whole"
