#!/usr/bin/env bash
# Runs the Windows program by hand under Wine, building it first when needed, with the
# arguments given, on the display of this session. It has a Wine prefix of its own
# (build/wineprefix-run; WINEPREFIX chooses another), made at the first run.
# The 32-bit program runs where this machine runs 32-bit x86 code: natively, or through
# qemu-i386, which is registered for it where the kernel has no 32-bit support (that needs
# root, or sudo). Where neither works, the x86_64 build of the same source runs under Wine's
# 64-bit side instead, and a note says so.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
scripts/deps.sh --i386 wine wine32:i386 wine64 fonts-wine qemu-user-static
# shellcheck source=scripts/wine32.sh
source scripts/wine32.sh

export WINEPREFIX=${WINEPREFIX:-$PWD/build/wineprefix-run} WINEDEBUG=${WINEDEBUG:--all}
if [ "$runs32" = no ]; then
  echo "NOTE: $why; the x86_64 build of the same source runs instead, under wine64." >&2
  TARNWICK_TOOLCHAIN=cmake/mingw-x86_64.cmake scripts/windows.sh tarnwick
  export WINELOADER=/usr/lib/wine/wine64
  exec /usr/lib/wine/wine64 build/windows-mingw-x86_64/app/tarnwick.exe "$@"
fi
[ "$runs32" = natively ] || echo "NOTE: 32-bit code runs through qemu here: every start takes about a minute." >&2
scripts/windows.sh tarnwick
exec wine build/windows/app/tarnwick.exe "$@"
