#!/usr/bin/env bash
# package-deb.sh BUILD_DIR OUT_DIR: wraps the Linux program built in BUILD_DIR into a Debian package
# in OUT_DIR. The build must carry the bundle marker "DEB", so the program knows how it was installed.
set -euo pipefail
build="$(realpath "$1")"
out="$(realpath -m "$2")"
root="$(cd "$(dirname "$0")/.." && pwd)"
src="$root/packaging/linux"

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
marker="$(cache_value QORVELAN_BUNDLE_TYPE)"
[ "$marker" = "DEB" ] || { echo "package-deb: $build is built with bundle marker '$marker', not DEB" >&2; exit 1; }
domain="$(cache_value QORVELAN_SERVICE_DOMAIN)"
homepage="$(cache_value QORVELAN_SERVICE_URL)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")"
arch="$(dpkg --print-architecture)"
# Release date of this source: the commit date, so repeated builds give the same package.
date="$(git -C "$root" log -1 --format=%cs 2>/dev/null || date -u +%F)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pkg="$work/pkg"

install -D -m 0755 "$build/qorvelan_desktop" "$pkg/usr/bin/qorvelan_desktop"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$pkg/usr/bin/qorvelan_desktop"
# The module WebKitGTK loads into the page processes; the program finds it from its own folder.
gate="$pkg/usr/lib/qorvelan-desktop/web-process/libqorvelan_navigation_gate.so"
install -D -m 0644 "$build/web-process/libqorvelan_navigation_gate.so" "$gate"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$gate"
install -D -m 0644 "$src/uz.qorvelan.desktop.desktop" "$pkg/usr/share/applications/uz.qorvelan.desktop.desktop"
sed -e "s|@VERSION@|$version|" -e "s|@HOMEPAGE@|$homepage|" -e "s|<release version=\"$version\"/>|<release version=\"$version\" date=\"$date\"/>|" \
  "$src/uz.qorvelan.desktop.metainfo.xml" >"$work/metainfo.xml"
install -D -m 0644 "$work/metainfo.xml" "$pkg/usr/share/metainfo/uz.qorvelan.desktop.metainfo.xml"
for pair in 32:32x32.png 128:128x128.png 256:128x128@2x.png; do
  size="${pair%%:*}"; file="${pair#*:}"
  install -D -m 0644 "$root/host/icons/$file" "$pkg/usr/share/icons/hicolor/${size}x${size}/apps/uz.qorvelan.desktop.png"
done
install -d "$pkg/usr/share/doc/qorvelan-desktop"
printf 'Qorvelan 2025 %s\nHome page: %s\n' "$version" "$homepage" >"$pkg/usr/share/doc/qorvelan-desktop/README"

# dpkg-shlibdeps wants a source tree with debian/control; a minimal one in the work folder will do.
mkdir -p "$work/src/debian"
printf 'Source: qorvelan-desktop\n\nPackage: qorvelan-desktop\nArchitecture: any\n' >"$work/src/debian/control"
depends="$(cd "$work/src" && dpkg-shlibdeps -O -e"$pkg/usr/bin/qorvelan_desktop" -e"$gate" 2>"$work/shlibdeps.log" | sed -n 's/^shlibs:Depends=//p')" \
  || { cat "$work/shlibdeps.log" >&2; exit 1; }
[ -n "$depends" ] || { echo "package-deb: dpkg-shlibdeps found no dependencies" >&2; cat "$work/shlibdeps.log" >&2; exit 1; }

installed_size="$(du -sk --apparent-size "$pkg/usr" | cut -f1)"
mkdir -p "$pkg/DEBIAN"
sed -e "s|@VERSION@|$version|" -e "s|@ARCH@|$arch|" -e "s|@DOMAIN@|$domain|" -e "s|@HOMEPAGE@|$homepage|" \
    -e "s|@INSTALLED_SIZE@|$installed_size|" -e "s|@DEPENDS@|$depends|" "$src/control.in" >"$pkg/DEBIAN/control"
(cd "$pkg" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$pkg/DEBIAN/md5sums"

find "$pkg" -type d -exec chmod 0755 {} +
mkdir -p "$out"
deb="$out/qorvelan-desktop_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$pkg" "$deb" >/dev/null
echo "$deb"
