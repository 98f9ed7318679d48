#!/usr/bin/env bash
# package-msi.sh BUILD_DIR OUT_DIR: wraps the Windows program built in BUILD_DIR (MinGW-w64) into a
# per-user Windows installer in OUT_DIR. The build must carry the bundle marker "MSI".
set -euo pipefail
build="$(realpath "$1")"
out="$(realpath -m "$2")"
root="$(cd "$(dirname "$0")/.." && pwd)"

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
marker="$(cache_value QORVELAN_BUNDLE_TYPE)"
[ "$marker" = "MSI" ] || { echo "package-msi: $build is built with bundle marker '$marker', not MSI" >&2; exit 1; }
version="$(cache_value QV_PACKAGE_VERSION)"
[ -n "$version" ] || { echo "package-msi: $build has no package version; configure it again" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# wixl resolves file names against the working folder and refuses absolute ones: gather everything here.
cp "$build/qorvelan_desktop.exe" "$work/qorvelan_desktop.exe"
# The installer's own steps for the log-in entry on uninstall and upgrade.
cp "$build/autostart_entry.dll" "$work/autostart_entry.dll"
x86_64-w64-mingw32-strip --strip-unneeded "$work/qorvelan_desktop.exe" "$work/autostart_entry.dll"
cp "$root/host/icons/icon.ico" "$root/packaging/windows/qorvelan_desktop.wxs" \
  "$root/packaging/windows/MsiShortcutProperty.idt" "$work/"

mkdir -p "$out"
msi="$out/qorvelan-desktop_${version}_x64.msi"
(cd "$work" && wixl --arch x64 -D Version="$version" -D ExePath=qorvelan_desktop.exe -D IconPath=icon.ico \
  -D EntryActionsPath=autostart_entry.dll -o "$msi" qorvelan_desktop.wxs)
# The shortcut's taskbar identity (the one the program gives its process, so a pinned shortcut and the
# running window are one button): wixl has no element for it, so its table is added to the package.
(cd "$work" && msibuild "$msi" -i MsiShortcutProperty.idt)
echo "$msi"
