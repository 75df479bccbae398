#!/usr/bin/env bash
# Builds the Windows program and its tests, and runs them under Wine: the tests with their
# exit codes, then the program itself under Xvfb, driven by a real X input tool.
# 32-bit Windows code runs through Wine's 32-bit side; where this machine's kernel does not
# run 32-bit x86 code, qemu-user-static is registered for it with binfmt_misc (root).
# Under that emulation Wine now and then leaves a thread of the program waiting for ever on
# its own server (about one load in ten through the file dialogs, never without emulation).
# So there the 32-bit program is driven through its start, and the same source built for
# x86_64 is driven through the dialogs too, under Wine's 64-bit side without emulation.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi

need=()
for package in wine wine32:i386 wine64 fonts-wine qemu-user-static python3; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    need+=("$package")
done
if ((${#need[@]})); then
  echo "Installing: ${need[*]}"
  $sudo dpkg --add-architecture i386
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    wine wine32:i386 wine64 fonts-wine qemu-user-static python3 >/dev/null
fi

# Can this machine run a 32-bit x86 program? Wine's own 32-bit loader is one.
toolchain=cmake/mingw-i686.cmake
if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
    $sudo mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null || true
  fi
  if [ -w /proc/sys/fs/binfmt_misc/register ] && [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
      >/proc/sys/fs/binfmt_misc/register || true
  fi
  if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
    echo "NOTE: this machine cannot run 32-bit x86 code, and qemu could not be registered for it:"
    echo "NOTE: the same source is built for x86_64 and run under wine64 instead."
    toolchain=cmake/mingw-x86_64.cmake
  else
    echo "32-bit x86 code runs through qemu-i386 (binfmt_misc)."
  fi
fi
# Is 32-bit code emulated? A binfmt_misc entry for qemu-i386 comes before the kernel's own.
emulated=no
for entry in /proc/sys/fs/binfmt_misc/*; do
  grep -qsE '^interpreter .*(qemu-i386|qemu-binfmt/i386)' "$entry" &&
    grep -qx enabled "$entry" && emulated=yes
done
if [ "$toolchain" = cmake/mingw-x86_64.cmake ]; then
  # The wine command takes Wine's 32-bit loader whenever it is installed; only the 64-bit
  # one runs here, so wine and wineboot come from a folder of commands that call it.
  commands=$PWD/build/wine64-commands
  mkdir -p "$commands"
  printf '#!/bin/sh\nexport WINELOADER=/usr/lib/wine/wine64\nexec /usr/lib/wine/wine64 "$@"\n' \
    >"$commands/wine"
  printf '#!/bin/sh\nexec wine wineboot.exe "$@"\n' >"$commands/wineboot"
  chmod +x "$commands/wine" "$commands/wineboot"
  export PATH=$commands:$PATH
fi

TARNWICK_TOOLCHAIN=$toolchain scripts/windows.sh tarnwick core_tests formtext_tests win32_tests
build=build/windows
[ "$toolchain" = cmake/mingw-i686.cmake ] || build=build/windows-$(basename "$toolchain" .cmake)

export WINEPREFIX=$PWD/build/wineprefix WINEDEBUG=-all
rm -rf "$WINEPREFIX"
echo "== A fresh Wine prefix"
wineboot --init >/dev/null 2>&1
wineserver --wait

echo "== Tests under Wine"
ctest --test-dir "$build" --output-on-failure -j 2 --timeout 900

echo "== The program under Wine and Xvfb"
if [ "$toolchain" = cmake/mingw-i686.cmake ] && [ "$emulated" = yes ]; then
  tests/win32/smoke.sh "$build/app/tarnwick.exe" start-only
  echo "== The x86_64 build of the same source, under Wine's 64-bit side without emulation"
  TARNWICK_TOOLCHAIN=cmake/mingw-x86_64.cmake scripts/windows.sh tarnwick
  WINE=/usr/lib/wine/wine64 WINELOADER=/usr/lib/wine/wine64 \
    tests/win32/smoke.sh build/windows-mingw-x86_64/app/tarnwick.exe
else
  tests/win32/smoke.sh "$build/app/tarnwick.exe"
fi
