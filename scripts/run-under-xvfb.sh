#!/usr/bin/env bash
# Runs CMD on a private X server (Xvfb on a free display, 1920x1080x24, no window manager), then stops
# the server and exits with CMD's status. For machines without a display (make run / make demo, CI).
# Usage: scripts/run-under-xvfb.sh CMD [ARGS...]
set -euo pipefail

if [ "$#" -eq 0 ]; then
  echo "usage: $0 CMD [ARGS...]" >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null; then
  echo "run-under-xvfb: Xvfb not found (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

work_dir="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# -displayfd picks a free display number and writes it to descriptor 3 once the server accepts clients.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
  3>"$work_dir/display" >"$work_dir/xvfb.log" 2>&1 &
xvfb_pid=$!

display=""
for _ in $(seq 300); do
  if grep -q '^[0-9][0-9]*$' "$work_dir/display" 2>/dev/null; then
    display=":$(cat "$work_dir/display")"
    break
  fi
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if [ -z "$display" ]; then
  echo "run-under-xvfb: Xvfb did not start:" >&2
  cat "$work_dir/xvfb.log" >&2
  exit 2
fi

# Without a session bus GLib would autolaunch one that outlives the X server; give CMD its own.
runner=()
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  runner=(dbus-run-session --)
fi

status=0
DISPLAY="$display" "${runner[@]}" "$@" || status=$?
exit "$status"
