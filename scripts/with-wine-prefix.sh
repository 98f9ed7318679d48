#!/usr/bin/env bash
# with-wine-prefix.sh PREFIX CMD...: runs CMD with one warm Wine prefix for the whole run, then stops
# its wineserver. Creating a prefix is slow; keeping the server alive makes later starts cheap.
# Processes Wine failed to start and that were started once more (scripts/wine-run.sh) are listed at the end.
set -euo pipefail
prefix="$(realpath -m "$1")"; shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$prefix"
export QV_WINE_RESTART_LOG="$prefix.restarts"
rm -f "$QV_WINE_RESTART_LOG"
# No display here: GUI tests start their own; a server started without one would serve them no windows.
unset DISPLAY
wineboot -i >/dev/null 2>&1 || true
wineserver -p 30 || true
status=0
"$@" || status=$?
wineserver -k >/dev/null 2>&1 || true
if [[ -s "$QV_WINE_RESTART_LOG" ]]; then
  echo "with-wine-prefix: $(wc -l < "$QV_WINE_RESTART_LOG") process(es) Wine did not start were started once more:" >&2
  cat "$QV_WINE_RESTART_LOG" >&2
fi
exit "$status"
