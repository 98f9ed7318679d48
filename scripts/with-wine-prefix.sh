#!/usr/bin/env bash
# with-wine-prefix.sh PREFIX CMD...: runs CMD with one warm Wine prefix for the whole run, then stops
# its wineserver. Creating a prefix is slow; keeping the server alive makes later starts cheap.
set -euo pipefail
prefix="$(realpath -m "$1")"; shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$prefix"
# No display here: GUI tests start their own; a server started without one would serve them no windows.
unset DISPLAY
wineboot -i >/dev/null 2>&1 || true
wineserver -p 30 || true
status=0
"$@" || status=$?
wineserver -k >/dev/null 2>&1 || true
exit "$status"
