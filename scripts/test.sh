#!/usr/bin/env bash
# Builds and runs every test: the whole project with warnings as errors; the
# whole project again under AddressSanitizer, LeakSanitizer and UBSan, with a
# short soak run of the real gadget against the simulator's random faults;
# the fuzz targets for a minute each; the Windows build cross-compiled and
# checked under Wine; and the Debian package installed, run and removed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# Every C++ source as clang-format writes it.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

jobs=$(nproc)
build=${BUILD_DIR:-build/test}
asan=${ASAN_BUILD_DIR:-build/asan}

step() { printf '\n=== %s (%s)\n' "$1" "$(date -u +%H:%M:%S)"; }

step "build and tests"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMW_WARNINGS_AS_ERRORS=ON
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 300 -LE 'gui|e2e'
# Tests that click real windows run one at a time: double-clicks and pointer
# moves must not be slowed down by another test's X server.
ctest --test-dir "$build" --output-on-failure --timeout 300 -L 'gui|e2e'

step "sanitizers: tests"
# The same options as the soak's sanitizer build, so that the soak reuses it.
cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMW_SANITIZE=ON \
  -DMW_BUILD_BENCHMARKS=OFF -DMW_WARNINGS_AS_ERRORS=ON
cmake --build "$asan" -j"$jobs"
ctest --test-dir "$asan" --output-on-failure -j"$jobs" --timeout 300 -LE 'gui|e2e'

step "sanitizers: soak"
scripts/soak.sh --minutes 2 --sanitize --build-dir "$asan"

step "fuzzing"
scripts/fuzz.sh 60

step "Windows program under Wine"
scripts/windows-test.sh

step "Debian package"
scripts/package-test.sh
