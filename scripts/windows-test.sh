#!/usr/bin/env bash
# Builds the Windows program and its tests, and runs them under Wine: the tests with their
# exit codes, then the program itself under Xvfb, driven by a real X input tool.
# The 32-bit program is always built and its file checked. How it is run depends on where
# 32-bit x86 code runs on this machine:
# - natively: its tests and every step of the smoke test run under Wine's 32-bit side;
# - through qemu-i386, registered here with binfmt_misc (root) when the kernel has no 32-bit
#   support: its tests, and the smoke test through its start only, since under that emulation
#   Wine now and then leaves a thread waiting for ever on its own server (about one load in ten
#   through the file dialogs); the same source built for x86_64 goes through every step under
#   Wine's 64-bit side, without emulation;
# - not at all (qemu cannot be registered, or 32-bit Wine cannot start even wineboot): the
#   tests and every step of the smoke test run on the x86_64 build under Wine's 64-bit side,
#   and the log says why.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi

scripts/deps.sh --i386 wine wine32:i386 wine64 fonts-wine qemu-user-static python3

# Where this machine runs 32-bit x86 code: runs32 (natively, emulated or no) and why.
# shellcheck source=scripts/wine32.sh
source scripts/wine32.sh

scripts/windows.sh tarnwick core_tests textbuf_tests uitext_tests win32_tests
echo "== The 32-bit program file"
python3 tests/win32/check-exe.py build/windows/app/tarnwick.exe --machine i386

export WINEPREFIX=$PWD/build/wineprefix WINEDEBUG=-all
if [ "$runs32" != no ]; then
  # Proof that 32-bit Wine starts a program at all: a fresh prefix made by its wineboot.
  # Under emulation that takes about six minutes; a Wine that cannot start stops at once.
  echo "== A fresh Wine prefix, made by 32-bit Wine ($runs32)"
  rm -rf "$WINEPREFIX"
  log=$(mktemp)
  if WINEDEBUG=err+all timeout 1500 wineboot --init >"$log" 2>&1 && wineserver --wait &&
    [ -e "$WINEPREFIX/system.reg" ]; then
    rm -f "$log"
  else
    status=$?
    wineserver -k 2>/dev/null || true
    runs32=no
    why="32-bit Wine could not start wineboot in a fresh prefix (status $status); Wine said:
$(grep -E 'err:|wine:|qemu|requires' "$log" | head -n 10 || true)"
    [ "$status" -eq 124 ] && why="32-bit Wine did not finish wineboot in a fresh prefix in 25 minutes"
    rm -f "$log"
  fi
fi

if [ "$runs32" = no ]; then
  echo "NOTE: the 32-bit program is built and its file checked, but not run: $why"
  echo "NOTE: its tests and the program run from the x86_64 build of the same source, under wine64."
  # The wine command takes Wine's 32-bit loader whenever it is installed; only the 64-bit
  # one runs here, so wine and wineboot come from a folder of commands that call it.
  commands=$PWD/build/wine64-commands
  mkdir -p "$commands"
  printf '#!/bin/sh\nexport WINELOADER=/usr/lib/wine/wine64\nexec /usr/lib/wine/wine64 "$@"\n' \
    >"$commands/wine"
  printf '#!/bin/sh\nexec wine wineboot.exe "$@"\n' >"$commands/wineboot"
  chmod +x "$commands/wine" "$commands/wineboot"
  export PATH=$commands:$PATH
  TARNWICK_TOOLCHAIN=cmake/mingw-x86_64.cmake scripts/windows.sh \
    tarnwick core_tests textbuf_tests uitext_tests win32_tests
  build=build/windows-mingw-x86_64
  echo "== A fresh Wine prefix, made by 64-bit Wine"
  rm -rf "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1
  wineserver --wait
else
  build=build/windows
fi

echo "== Tests under Wine ($build)"
# A timed run (TARNWICK_TEST_TIMES, see scripts/test.sh) lists the slowest functions here too.
times=()
if [ -n "${TARNWICK_TEST_TIMES:-}" ]; then
  mkdir -p "$TARNWICK_TEST_TIMES/windows"
  # A path with a drive letter: Wine's Z: is the root folder.
  times=("GTEST_OUTPUT=xml:Z:$(realpath "$TARNWICK_TEST_TIMES")/windows/")
fi
# A test program may run three times under emulation (tests/win32/wine-test.sh), each up to
# 15 minutes on a busy machine, where process starts take minutes: its limit fits all three.
env "${times[@]}" ctest --test-dir "$build" --output-on-failure -j 2 --timeout 2700
if [ -n "${TARNWICK_TEST_TIMES:-}" ]; then
  echo "The slowest test functions (windows):"
  python3 tests/slowest.py "$TARNWICK_TEST_TIMES/windows" 5
fi

echo "== The program under Wine and Xvfb"
if [ "$runs32" = emulated ]; then
  tests/win32/smoke.sh "$build/app/tarnwick.exe" start-only
  echo "== The x86_64 build of the same source, under Wine's 64-bit side without emulation"
  TARNWICK_TOOLCHAIN=cmake/mingw-x86_64.cmake scripts/windows.sh tarnwick
  WINE=/usr/lib/wine/wine64 WINELOADER=/usr/lib/wine/wine64 \
    tests/win32/smoke.sh build/windows-mingw-x86_64/app/tarnwick.exe
else
  tests/win32/smoke.sh "$build/app/tarnwick.exe"
fi
