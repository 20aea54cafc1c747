#!/usr/bin/env bash
# Soak run: builds the test gadget and the exchange simulator, then runs the
# gadget on a private X desktop against the simulator with quick periods
# while a seeded random schedule switches faults on and off. Fails on a
# crash, a sanitizer or leak report, memory or descriptors that grow, a log
# line out of format, or a gadget that does not come back afterwards.
#
#   scripts/soak.sh --minutes N [--sanitize] [--build-dir DIR] [--seed S]
#
# --sanitize builds everything (the Qt bindings included) with ASan, LSan and
# UBSan; the gadget is ended with SIGTERM, unloads and exits, so LSan runs.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 --minutes N [--sanitize] [--build-dir DIR] [--seed S]" >&2; }
minutes=2
sanitize=OFF
build=""
seed=""
while (($#)); do
  case $1 in
    --minutes) minutes=${2:?}; shift 2 ;;
    --sanitize) sanitize=ON; shift ;;
    --build-dir) build=${2:?}; shift 2 ;;
    --seed) seed=${2:?}; shift 2 ;;
    *) usage; exit 2 ;;
  esac
done
[[ $sanitize == ON ]] && build=${build:-build/soak-asan} || build=${build:-build/soak}

scripts/install-deps.sh

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMW_SANITIZE="$sanitize" \
  -DMW_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target soak-driver

out=$(realpath "$build")/soak-$(date -u +%Y%m%d-%H%M%S)
mkdir -p "$out/sanitizer"
# Reports go to files, so that none is lost in a child's output. The
# quarantine is kept small and the allocator gives free memory back, so that
# the resident figures stay readable; growth is judged on the live heap there.
export ASAN_OPTIONS="log_path=$out/sanitizer/asan:detect_leaks=1:quarantine_size_mb=16:allocator_release_to_os_interval_ms=500"
export LSAN_OPTIONS="suppressions=$PWD/tests/soak/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="log_path=$out/sanitizer/ubsan:print_stacktrace=1:halt_on_error=1"

rc=0
"$build/tests/soak/soak-driver" --minutes "$minutes" ${seed:+--seed "$seed"} --keep "$out" |
  tee "$out/soak.txt" || rc=$?
if compgen -G "$out/sanitizer/*" >/dev/null; then
  echo "FAIL sanitizer reports:"
  cat "$out"/sanitizer/*
  rc=1
fi
echo "soak output kept in $out"
exit "$rc"
