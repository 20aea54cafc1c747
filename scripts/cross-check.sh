#!/usr/bin/env bash
# The Windows build: cross-compiles the project with MinGW-w64 (warnings as
# errors), links the console check program and the Windows tests, and runs
# them under Wine in a temporary prefix, the check program against Internet
# settings written with `reg add`. Without Wine it stops after the link and
# says so. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh

build=${CROSS_BUILD_DIR:-build/win}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMW_WARNINGS_AS_ERRORS=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MinGW-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)" --target win-binding-check mw-win-tests

wine=""
for candidate in wine64 /usr/lib/wine/wine64 wine; do
  if command -v "$candidate" >/dev/null 2>&1; then
    wine=$(command -v "$candidate")
    break
  fi
done
if [[ -z "$wine" ]]; then
  echo "cross-check: no Wine here; the Windows build was compiled and linked, not run"
  exit 0
fi

prefix=$(mktemp -d "${TMPDIR:-/tmp}/mw-wine.XXXXXX")
stop_wine() {
  WINEPREFIX="$prefix" "$(dirname "$wine")/wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap stop_wine EXIT

# A private prefix, no window and no offer to install Wine's .NET or browser.
run_wine() {
  env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX="$prefix" WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" "$@"
}

key='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
server='cross-check.test:3128'
run_wine reg add "$key" /v ProxyEnable /t REG_DWORD /d 1 /f >/dev/null 2>&1
run_wine reg add "$key" /v ProxyServer /t REG_SZ /d "$server" /f >/dev/null 2>&1

# The program expects to be started in its own folder.
cd "$build/tests/win"
MW_EXPECT_PROXY_SERVER="$server" run_wine ./win-binding-check.exe
run_wine ./mw-win-tests.exe
