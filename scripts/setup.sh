#!/usr/bin/env bash
# Installs everything Foldwright needs to build, run and test, from Debian's packages.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qcoro-qt6-dev libgl-dev
  qt6-wayland desktop-file-utils
  nlohmann-json3-dev libsodium-dev minisign zlib1g-dev
  libgtest-dev
  fonts-inter fonts-jetbrains-mono fonts-dejavu-core
  xauth dbus
  xvfb libxcb1-dev libxcb-xtest0-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
