#!/usr/bin/env bash
# Builds the Windows program and its per-user installer on this Debian
# machine, cross-compiled with MinGW-w64: installs what is missing
# (install-deps.sh windows), configures a Release build with warnings as
# errors, builds the program and the installer, and prints both files' paths
# and sizes. Safe to run again; the build folder is reused.
#
#   build-windows.sh [--build-dir DIR] [--config-url URL]
#
#   --build-dir DIR    the build folder (default: build/windows)
#   --config-url URL   the configuration document's address built into the
#                      program (MW_CONFIG_URL, as on Linux); without it the
#                      folder's earlier setting stays, at first the simulator's
#                      on 127.0.0.1:8750
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

usage() {
  echo "usage: $0 [--build-dir DIR] [--config-url URL]" >&2
  exit "${1:-2}"
}

build=build/windows
config_url=""
while (($#)); do
  case $1 in
    --build-dir)
      (($# >= 2)) || usage
      build=$2
      shift 2
      ;;
    --build-dir=*)
      build=${1#*=}
      shift
      ;;
    --config-url)
      (($# >= 2)) || usage
      config_url=$2
      shift 2
      ;;
    --config-url=*)
      config_url=${1#*=}
      shift
      ;;
    -h | --help) usage 0 ;;
    *) usage ;;
  esac
done
[[ -n $build ]] || usage

scripts/install-deps.sh windows

# The tests and benchmarks of the Windows side are built by their own
# scripts; this is the build that is handed out.
settings=(
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MinGW-w64-x86_64.cmake"
  -DCMAKE_BUILD_TYPE=MinSizeRel
  -DMW_WARNINGS_AS_ERRORS=ON
  -DMW_BUILD_TESTS=OFF
  -DMW_BUILD_BENCHMARKS=OFF
)
[[ -n $config_url ]] && settings+=(-DMW_CONFIG_URL="$config_url")

cmake -S . -B "$build" "${settings[@]}"
cmake --build "$build" -j"$(nproc)"
cmake --build "$build" -j"$(nproc)" --target installer

list=$build/packaging/windows/built-files.txt
[[ -f $list ]] || {
  echo "build-windows: $list is missing: no installer target in this build" >&2
  exit 1
}
mapfile -t files <"$list"
echo
echo "Configuration address: $(sed -n 's/^MW_CONFIG_URL:[A-Z]*=//p' "$build/CMakeCache.txt")"
for file in "${files[@]}"; do
  [[ -f $file ]] || {
    echo "build-windows: $file was not built" >&2
    exit 1
  }
  bytes=$(stat -c %s "$file")
  path=$(realpath "$file")
  [[ $path == "$root"/* ]] && path=${path#"$root"/}
  printf '%s  %s bytes (%s)\n' "$path" "$bytes" "$(numfmt --to=iec-i --suffix=B "$bytes")"
done
