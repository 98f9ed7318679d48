#!/usr/bin/env bash
# make-test-packages.sh OUT_DIR NEXT_VERSION: what the upgrade tests install besides the shipped packages.
#   OUT_DIR/deb/old/*.deb, OUT_DIR/deb/new/*.deb
#       the test build (build/test: the loopback test site as its service, the local test pages) packaged
#       as the shipped version and as NEXT_VERSION;
#   OUT_DIR/msi/new/*.msi
#       the Windows program (build/mingw) packaged as NEXT_VERSION; the shipped .msi is the version
#       before it;
#   OUT_DIR/fake_webview_runtime.dll
#       the stand-in web view runtime, which reports the profile folder the installed program opens.
# Only packaging follows the version (QORVELAN_PACKAGE_VERSION): nothing is compiled again for it, and both
# build folders are configured back to the shipped version at the end.
set -euo pipefail
out="$(realpath -m "$1")"
next_version="$2"
cd "$(dirname "$0")/../.."
jobs="${JOBS:-2}"

configure() { cmake --preset "$@" >/dev/null; }
deb_package() {
  cpack --config build/test/CPackConfig.cmake -B "$out/deb/$1" >/dev/null
  rm -rf "$out/deb/$1/_CPack_Packages"
}
trap 'configure test; configure mingw' EXIT

configure test
cmake --build --preset test -j "$jobs" --target qorvelan_desktop qorvelan_navigation_gate
deb_package old
configure test -DQORVELAN_PACKAGE_VERSION="$next_version"
deb_package new

configure mingw -DQORVELAN_PACKAGE_VERSION="$next_version"
cmake --build --preset mingw -j "$jobs" --target qorvelan_desktop qv_msi_autostart_entry qv_win32_fake_runtime
scripts/package-msi.sh build/mingw "$out/msi/new" >/dev/null
cp "$(find build/mingw/host/tests/windows -name fake_webview_runtime.dll)" "$out/"
