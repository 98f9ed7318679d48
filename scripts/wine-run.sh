#!/usr/bin/env bash
# Runs a Windows executable under Wine in the given prefix: wine-run.sh PREFIX EXE [ARGS...]
# One prefix per build folder; the first call creates it (slow), later calls reuse it.
set -euo pipefail
prefix="$1"; shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$prefix"
exec wine "$@"
