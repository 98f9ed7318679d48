#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Idempotent: packages already present are skipped by apt-get.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: run as root (apt-get needs it)" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive

build_pkgs=(
  build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev libglib2.0-dev
  googletest libgtest-dev libgmock-dev
  libexpected-dev nlohmann-json3-dev
  python3 python3-idna unicode-data
  clang-14 libclang-rt-14-dev
)
run_pkgs=(
  xvfb xauth xdotool x11-utils imagemagick dbus-x11
  fonts-dejavu-core
  # The accessibility tree read as a screen reader reads it (its bus and the Python client).
  at-spi2-core python3-pyatspi
  # What the .deb brings for video and audio (its Depends and Recommends), so tests play what users get.
  gstreamer1.0-libav gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  # Test clips are encoded when the tests run (H.264 comes from the "ugly" set).
  gstreamer1.0-tools gstreamer1.0-plugins-ugly
)
# Wine must come without recommends: they pull in 32-bit Wine, and i386 is not enabled.
windows_pkgs=(
  g++-mingw-w64-x86-64-posix wine64 wine python3-pefile
  fonts-wine fonts-liberation libgnutls30 libdbus-1-3 libfreetype6 libfontconfig1
  libxrender1 libxrandr2 libxi6 libxcursor1 libxcomposite1 libxfixes3 libxinerama1
  libxxf86vm1
)

# Page-script tests: Debian's chromium driven by playwright-core from npm (never a downloaded browser).
page_test_pkgs=(chromium)
# Node and npm only when absent: a machine may carry a newer Node build of its own that provides npm.
if ! command -v node >/dev/null 2>&1; then page_test_pkgs+=(nodejs); fi
if ! command -v npm >/dev/null 2>&1; then page_test_pkgs+=(npm); fi

# Packages users install (make package, make test-packages): dpkg-shlibdeps and file (CPack finds the
# programs to pass to dpkg-shlibdeps with it), validators, the MSI builder; and how a session reads a
# log-in entry: systemd's autostart generator and GLib's launcher (gio).
package_pkgs=(dpkg-dev file desktop-file-utils appstream msitools wixl systemd libglib2.0-bin)

want=("${build_pkgs[@]}" "${run_pkgs[@]}" "${page_test_pkgs[@]}" "${package_pkgs[@]}")
if [ "${1:-}" != "--no-windows" ]; then
  want+=("${windows_pkgs[@]}")
fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
