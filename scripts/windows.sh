#!/usr/bin/env bash
# Installs the MinGW-w64 cross tools and builds the 32-bit Windows program:
# build/windows/app/tarnwick.exe. Its icon is painted by a tool of the Linux build.
# TARNWICK_TOOLCHAIN=cmake/mingw-x86_64.cmake builds the same for x86_64 instead, in
# build/windows-mingw-x86_64.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
toolchain=${TARNWICK_TOOLCHAIN:-cmake/mingw-i686.cmake}
if [ "$toolchain" = cmake/mingw-x86_64.cmake ]; then
  packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
else
  packages=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686)
fi
scripts/deps.sh "${packages[@]}"

cmake -S . -B build/host -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/host --target icon_painter
# A build folder per toolchain: a folder keeps the compiler it was first set up with.
build=build/windows
[ "$toolchain" = cmake/mingw-i686.cmake ] || build=build/windows-$(basename "$toolchain" .cmake)
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=ON -DTARNWICK_WERROR=ON -DTARNWICK_BENCHMARKS=OFF \
  -DTARNWICK_ICON_PAINTER="$PWD/build/host/resources/icon_painter" >/dev/null
cmake --build "$build" --target "${@:-tarnwick}"
