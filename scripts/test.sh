#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: once as built for use,
# once with AddressSanitizer and UndefinedBehaviorSanitizer (leak checking on). Then the
# Debian package, the fuzzer, and the Windows program under Wine (TARNWICK_WINDOWS=0 leaves
# that last stage out).
set -euo pipefail
# A timed run's folder (see below), from where the caller stands.
if [ -n "${TARNWICK_TEST_TIMES:-}" ]; then
  TARNWICK_TEST_TIMES=$(realpath -m "$TARNWICK_TEST_TIMES")
  export TARNWICK_TEST_TIMES
fi
cd "$(dirname "$0")/.."

scripts/deps.sh
jobs=$(nproc)

# With TARNWICK_TEST_TIMES=FOLDER, every test program also writes its functions' times there,
# a folder per build, and the slowest are listed at the end of each build's tests.
times() {
  if [ -n "${TARNWICK_TEST_TIMES:-}" ]; then
    mkdir -p "$TARNWICK_TEST_TIMES/$1"
    echo "TARNWICK_TEST_TIMES=$TARNWICK_TEST_TIMES/$1 GTEST_OUTPUT=xml:$TARNWICK_TEST_TIMES/$1/"
  fi
}
slowest() {
  if [ -n "${TARNWICK_TEST_TIMES:-}" ]; then
    echo "The slowest test functions ($1):"
    python3 tests/slowest.py "$TARNWICK_TEST_TIMES/$1" 5
  fi
}

echo "== Build and test"
# Every warning is an error here; the benchmarks are built too, so that they keep building.
options=(-DTARNWICK_TESTS=ON -DTARNWICK_WERROR=ON)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" \
  -DTARNWICK_BENCHMARKS=ON >/dev/null
cmake --build build/test -j "$jobs"
env $(times plain) ctest --test-dir build/test --output-on-failure -j "$jobs"
slowest plain

echo "== Build and test with sanitizers"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON \
  "${options[@]}" -DTARNWICK_BENCHMARKS=OFF >/dev/null
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  env $(times sanitize) ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
slowest sanitize

echo "== Build, check, install and remove the Debian package"
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BENCHMARKS=OFF \
  "${options[@]}" -DTARNWICK_PACKAGE_TEST=ON >/dev/null
cmake --build build/package -j "$jobs" --target tarnwick
(cd build/package && cpack >/dev/null)
prefix=$(mktemp -d)
cmake --install build/package --prefix "$prefix" >/dev/null
for file in bin/tarnwick share/applications/org.tarnwick.Tarnwick.desktop \
  share/metainfo/org.tarnwick.Tarnwick.metainfo.xml share/icons/hicolor/256x256/apps/tarnwick.png \
  share/doc/tarnwick/copyright share/doc/tarnwick/changelog.gz share/man/man1/tarnwick.1.gz; do
  [ -e "$prefix/$file" ] || { echo "cmake --install left out $file" >&2; exit 1; }
done
rm -rf "$prefix"
ctest --test-dir build/package --output-on-failure -R package_test

echo "== Fuzz the text rules, the text buffer and the text area for 30 seconds each"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNWICK_FUZZ=ON -DTARNWICK_WERROR=ON -DTARNWICK_BENCHMARKS=OFF >/dev/null
cmake --build build/fuzz -j "$jobs" --target text_fuzz textbuf_fuzz textarea_fuzz
# The fuzzer adds what it finds to the corpus, so the seeds live in a scratch directory.
corpus=$(mktemp -d)
edits=$(mktemp -d)
actions=$(mktemp -d)
runtime=$(mktemp -d)
trap 'rm -rf "$corpus" "$edits" "$actions" "$runtime"' EXIT
printf 'key=value\r\nname=x\r\n' >"$corpus/crlf"
printf 'a\rb\nc\n\rd\r' >"$corpus/lone"
printf '\x81\x0a\x81\r\n\x81' >"$corpus/lead"
printf '\xc3\x28\xed\xa0\x80\xf4\x90\x80\x80\xe2\x80\xa9\x00' >"$corpus/invalid"
build/fuzz/tests/fuzz/text_fuzz -max_total_time=30 -max_len=4096 \
  -artifact_prefix=build/fuzz/ "$corpus"
# The buffer's fuzzer reads its input as edits, undos and redos; it starts from nothing.
build/fuzz/tests/fuzz/textbuf_fuzz -max_total_time=30 -max_len=4096 \
  -artifact_prefix=build/fuzz/ "$edits"
# The text area's fuzzer reads its input as a user's actions, sent as the toolkit's events on
# the offscreen platform; inputs are long from the start, each being up to 64 actions. The
# toolkit's font caches live as long as the process, so leaks are not looked for here.
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" ASAN_OPTIONS=detect_leaks=0 \
  build/fuzz/tests/fuzz/textarea_fuzz -max_total_time=30 -max_len=1024 -len_control=0 \
  -artifact_prefix=build/fuzz/ "$actions"

if [ "${TARNWICK_WINDOWS:-1}" != 0 ]; then
  echo "== The Windows program: its tests and the program itself under Wine"
  start=$SECONDS
  scripts/windows-test.sh
  echo "The Windows stage took $((SECONDS - start)) s."
fi
