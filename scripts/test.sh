#!/usr/bin/env bash
# Builds and runs every test: the whole project with warnings as errors, then
# the logic, its bindings and their tests again under AddressSanitizer and
# UBSan (everything but the Qt parts).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# Every C++ source as clang-format writes it.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

jobs=$(nproc)
build=${BUILD_DIR:-build/test}
asan=${ASAN_BUILD_DIR:-build/asan}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMW_WARNINGS_AS_ERRORS=ON
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 300 -LE 'gui|e2e'
# Tests that click real windows run one at a time: double-clicks and pointer
# moves must not be slowed down by another test's X server.
ctest --test-dir "$build" --output-on-failure --timeout 300 -L 'gui|e2e'

cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=Debug -DMW_SANITIZE=ON -DMW_BUILD_GUI=OFF \
  -DMW_BUILD_BENCHMARKS=OFF -DMW_WARNINGS_AS_ERRORS=ON
cmake --build "$asan" -j"$jobs"
ctest --test-dir "$asan" --output-on-failure -j"$jobs" --timeout 300 -LE 'gui|e2e'
