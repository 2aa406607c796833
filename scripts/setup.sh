#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the demo need.
# Safe to run again: packages already present are skipped.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git lld universal-ctags
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev qt6-qpa-plugins
  qt6-image-formats-plugins libqt6svg6
  qcoro-qt6-dev qtkeychain-qt6-dev
  zlib1g-dev libzint-dev libzxing-dev librlottie-dev libcpp-httplib-dev nlohmann-json3-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgl-dev libxkbcommon-dev
  xvfb xauth x11-utils xdotool imagemagick openbox
  libsqlitecpp-dev libsqlite3-dev
  qt6-translations-l10n
  g++-mingw-w64-x86-64 wine64 openssl
  cups cups-client printer-driver-cups-pdf poppler-utils libcups2-dev
  fonts-noto-color-emoji
  qt6-charts-dev libqt6opengl6-dev
  libxlsxwriter-dev
  libcurl4-openssl-dev libcurl4-doc
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
