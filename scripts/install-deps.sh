#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the station needs.
# Packages already present are left alone; apt-get runs only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools libqt6printsupport6 libgl-dev
  libasio-dev libpugixml-dev gettext zlib1g-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  socat mbpoll xvfb xauth fonts-wqy-microhei unzip libc-l10n
  libreoffice-calc qt6-translations-l10n clang
  libmosquitto-dev mosquitto mosquitto-clients
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
