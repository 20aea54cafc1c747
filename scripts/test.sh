#!/usr/bin/env bash
# Builds and runs every test: the whole project with warnings as errors, then
# the logic, its bindings and their tests again under AddressSanitizer and
# UBSan (everything but the Qt parts).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
build=${BUILD_DIR:-build/test}
asan=${ASAN_BUILD_DIR:-build/asan}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMW_WARNINGS_AS_ERRORS=ON
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 300

cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=Debug -DMW_SANITIZE=ON -DMW_BUILD_GUI=OFF \
  -DMW_BUILD_BENCHMARKS=OFF -DMW_WARNINGS_AS_ERRORS=ON
cmake --build "$asan" -j"$jobs"
ctest --test-dir "$asan" --output-on-failure -j"$jobs" --timeout 300 -LE 'gui|e2e'
