#!/usr/bin/env bash
# Installs with apt what is missing, quietly when all is there. With no arguments: what
# building, running and testing Tarnwick on Linux need. Otherwise the packages named;
# --i386 first lets them include packages of the 32-bit x86 architecture (name:i386): it adds
# that architecture to dpkg for good, and says so.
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
    qt6-base-dev qt6-qpa-plugins qt6-translations-l10n libgl-dev fonts-dejavu-core
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool x11-utils openbox wmctrl xclip
    dbus-daemon at-spi2-core python3-pyatspi
    dpkg-dev desktop-file-utils appstream file lintian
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
# Another package manager (a fresh machine's automatic updates) may hold apt's locks: we wait
# for it, up to this long, rather than fail. The install waits through apt's own lock timeout;
# the update has none for the package lists' lock, so it is tried again until that is free.
lock_wait=600
update() {
  local deadline=$((SECONDS + lock_wait)) told=0 out
  # apt's own words, whatever the user's language, so that its lock message is known.
  until out=$($sudo env LC_ALL=C apt-get update -qq 2>&1); do
    if ! grep -q 'Could not get lock' <<<"$out" || ((SECONDS >= deadline)); then
      printf '%s\n' "$out" >&2
      return 1
    fi
    ((told)) || echo "Waiting for another package manager to finish..." >&2
    told=1
    sleep 3
  done
  [ -z "$out" ] || printf '%s\n' "$out" >&2
}

echo "Installing: ${missing[*]}"
if ((i386)) && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture to dpkg: from now on apt lists and installs 32-bit packages"
  echo "too (dpkg --remove-architecture i386 takes it back once no i386 package is left)."
  $sudo dpkg --add-architecture i386
fi
update
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout="$lock_wait" install -y -qq \
  --no-install-recommends "${missing[@]}" >/dev/null
