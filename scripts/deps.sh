#!/bin/bash
# Installs the Debian packages Tavrenk needs to build, run and test. Does nothing (and needs no network) when
# everything is already there.
set -euo pipefail

packages=(
  # Build tools
  build-essential cmake ninja-build pkg-config
  # Qt 6: widgets, tray, clipboard, D-Bus, SVG, sound; TIFF images
  qt6-base-dev qt6-svg-dev qt6-multimedia-dev qt6-image-formats-plugins libqt6svg6
  # X11: triggers, hot key, synthesized keystrokes, checked requests
  libx11-dev libxi-dev libxtst-dev libxfixes-dev libx11-xcb-dev libxcb1-dev
  # Web lookups and updates, property lists, pictures, archives, signatures
  libcurl4-openssl-dev ca-certificates libplist-dev libheif-dev libarchive-dev libssl-dev
  # Desktop integration
  libxml2-utils xdg-utils libglib2.0-dev libfontconfig-dev
  gstreamer1.0-plugins-good gstreamer1.0-pulseaudio fonts-dejavu-extra
  # Tests
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xserver-xephyr openbox picom dbus pulseaudio x11-utils
  fonts-dejavu-core locales
  # Fuzzing (the fuzz preset): clang with libFuzzer and the sanitizer runtimes
  clang-14 libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
