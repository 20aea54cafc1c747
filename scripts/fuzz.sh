#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, ASan and UBSan and runs each
# for SECONDS (default 60) on a copy of its seed corpus, so that the checked-in
# corpus never grows. Fails on any crash, broken property, leak, time-out,
# memory blow-up or sanitizer report, and keeps the inputs that caused them
# in the build folder. Prints executions, speed, coverage and findings per target.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${FUZZ_BUILD_DIR:-build/fuzz}
targets=(fuzz_feed fuzz_config fuzz_notices fuzz_proxy fuzz_log fuzz_http_rules)

scripts/install-deps.sh

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMW_BUILD_FUZZERS=ON -DMW_BUILD_GUI=OFF -DMW_BUILD_TESTS=OFF -DMW_BUILD_BENCHMARKS=OFF \
  -DMW_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings_dir="$build/findings"
rm -rf "$findings_dir"

stat() { sed -n "s/^stat::$1: *//p" "$2" | tail -n 1; }

failed=0
printf '%-13s %12s %8s %7s %7s %7s %9s\n' target executions exec/s cov ft corpus findings
for t in "${targets[@]}"; do
  dir="$work/$t"
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
  cp fuzz/corpus/"$t"/* "$dir/corpus/"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192
        -print_final_stats=1 -artifact_prefix="$dir/artifacts/")
  [[ -f fuzz/$t.dict ]] && args+=(-dict="fuzz/$t.dict")
  rc=0
  TMPDIR="$dir/tmp" \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/fuzz/$t" "${args[@]}" "$dir/corpus" >"$dir/log" 2>&1 || rc=$?

  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$dir/log" | tail -n 1 || true)
  findings=$(find "$dir/artifacts" -type f | wc -l)
  printf '%-13s %12s %8s %7s %7s %7s %9s\n' "$t" \
    "$(stat number_of_executed_units "$dir/log")" "$(stat average_exec_per_sec "$dir/log")" \
    "$(awk '{print $2}' <<<"$cov")" "$(awk '{print $4}' <<<"$cov")" \
    "$(find "$dir/corpus" -type f | wc -l)" "$findings"

  if ((rc != 0 || findings > 0)) || grep -qE 'runtime error:|ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|ERROR: libFuzzer' "$dir/log"; then
    failed=1
    mkdir -p "$findings_dir/$t"
    cp "$dir/log" "$findings_dir/$t/log"
    cp "$dir"/artifacts/* "$findings_dir/$t/" 2>/dev/null || true
    echo "--- $t failed (exit $rc); inputs and log kept in $findings_dir/$t" >&2
    grep -E 'property broken|runtime error:|ERROR:|SUMMARY:' -A2 "$dir/log" | head -n 20 >&2
  fi
done
exit "$failed"
