#!/usr/bin/env bash
# run-program.sh PROGRAM [ARGS...]: starts the program. With a display it simply runs it. Without
# one it runs it under Xvfb, waits for the window and for the page to settle, saves a screenshot to
# build/screenshot.png, closes the window and exits.
set -euo pipefail
program="$(realpath "$1")"; shift
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ -n "${DISPLAY:-}" ]; then
  exec "$program" "$@"
fi

shot="$root/build/screenshot.png"
work="$(mktemp -d)"
cleanup() {
  [ -n "${program_pid:-}" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 -u "$fd" display_number || { echo "run-program: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display_number"
export NO_AT_BRIDGE=1

echo "run-program: no display; running under Xvfb on $DISPLAY"
"$program" "$@" &
program_pid=$!

window=""
for _ in $(seq 1 100); do
  window="$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | head -1 || true)"
  [ -n "$window" ] && break
  kill -0 "$program_pid" 2>/dev/null || { wait "$program_pid" || true; echo "run-program: the program ended early" >&2; exit 1; }
  sleep 0.2
done
[ -n "$window" ] || { echo "run-program: no window appeared" >&2; exit 1; }

# The page has settled when two screenshots a second apart are the same (at most 30 s).
importer="$(command -v import-im6.q16 || command -v import)"
previous=""
for _ in $(seq 1 30); do
  sleep 1
  "$importer" -window root "$work/shot.png" 2>/dev/null
  current="$(sha256sum "$work/shot.png" | cut -d' ' -f1)"
  [ "$current" = "$previous" ] && break
  previous="$current"
done
mkdir -p "$(dirname "$shot")"
cp "$work/shot.png" "$shot"
echo "run-program: screenshot saved to $shot"
