#!/usr/bin/env bash
# Installs with apt what is missing, quietly when all is there. With no arguments: what
# building, running and testing Tarnwick on Linux need. Otherwise the packages named;
# --i386 first lets them include packages of the 32-bit x86 architecture (name:i386).
set -euo pipefail

i386=0
if [ "${1:-}" = --i386 ]; then
  i386=1
  shift
fi
packages=("$@")
if ((${#packages[@]} == 0)); then
  packages=(
    cmake ninja-build g++ clang
    qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool x11-utils openbox wmctrl xclip
    dpkg-dev desktop-file-utils appstream file
    bindfs
  )
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
((${#missing[@]})) || exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
echo "Installing: ${missing[*]}"
if ((i386)); then $sudo dpkg --add-architecture i386; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
