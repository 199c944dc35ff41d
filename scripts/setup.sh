#!/usr/bin/env bash
# Installs every Debian package that building and testing Orvel needs.
# Safe to run again: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config git
  nlohmann-json3-dev libicu-dev libfmt-dev libsqlite3-dev
  libcurl4-openssl-dev libssl-dev libexpat1-dev zlib1g-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev lld
  libsecret-1-dev gnome-keyring dbus dbus-bin dbus-daemon
  libical-dev libexif-dev libsystemd-dev tzdata
  dovecot-core dovecot-imapd
  portaudio19-dev libsoxr-dev libpocketsphinx-dev libsphinxbase-dev
  pocketsphinx-en-us espeak-ng libespeak-ng-dev libmpg123-dev
  qt6-base-dev xvfb xauth fonts-dejavu-core fonts-noto-cjk fonts-noto-color-emoji
  xdotool x11-apps libsm-dev libice-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
