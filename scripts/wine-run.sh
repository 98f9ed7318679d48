#!/usr/bin/env bash
# Runs a Windows executable under Wine in the given prefix: wine-run.sh [--start-marked] PREFIX EXE [ARGS...]
# One prefix per build folder; the first call creates it (slow), later calls reuse it.
#
# Wine now and then fails to start a process at all: it ends at once with a failure status, having run
# nothing of the program. With --start-marked, EXE is one of our test executables, which create the file
# named by QV_WINE_START_MARK before their main function runs (host/tests/support/wine_test_program.cpp).
# A run that fails without that file never started: it is started once more, and standard error (the
# test's log) says so, as does the file named by QV_WINE_RESTART_LOG when set. A run that started is
# never repeated, whatever its result; without --start-marked nothing is.
set -euo pipefail
marked=false
if [[ "${1:-}" == --start-marked ]]; then
  marked=true
  shift
fi
prefix="$1"; shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$prefix"
if ! $marked; then
  exec wine "$@"
fi

mark_folder="$(mktemp -d)"
trap 'rm -rf "$mark_folder"' EXIT
mark="$mark_folder/started"
# Wine shows the Linux root as drive Z:.
export QV_WINE_START_MARK="Z:${mark//\//\\}"
for attempt in 1 2; do
  status=0
  wine "$@" || status=$?
  if (( status == 0 )) || [[ -e "$mark" ]]; then
    exit "$status"
  fi
  if (( attempt == 1 )); then
    note="Wine did not start the program (status $status, no start mark), starting it once more: $*"
    echo "wine-run: $note" >&2
    if [[ -n "${QV_WINE_RESTART_LOG:-}" ]]; then
      printf '%s\n' "$note" >> "$QV_WINE_RESTART_LOG"
    fi
  fi
done
echo "wine-run: Wine did not start the program the second time either (status $status)" >&2
exit "$status"
