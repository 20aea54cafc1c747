#!/usr/bin/env bash
# The Windows program, built and tested on this machine: the Windows
# configuration cross-compiled with MinGW-w64 (warnings as errors): the
# program, its installer, its test build and the Windows tests; then under
# Wine, in one cached prefix with a persistent Wine server:
#   1. win-binding-check: the registry, clock, user name, paths and shell,
#      against Internet settings written with `reg add`;
#   2. mw-win-tests on a test desktop: the bindings, the transfer cases
#      against the simulator, through tinyproxy, and an untrusted certificate;
#   3. the end-to-end tests (tests/wine_e2e) on the test desktop;
#   4. the installer: silent install, a run of the installed program, update
#      and uninstall (tests/win/installer_test.sh).
#
#   scripts/windows-test.sh
#
# Environment: WINDOWS_BUILD_DIR (default build/windows-test), WINE_E2E_BUILD_DIR
# (the Linux build of the simulator and the end-to-end driver, default
# build/wine-e2e), MW_WINE_PREFIX (default: under the Windows build).
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh build windows test

jobs=$(nproc)
build=${WINDOWS_BUILD_DIR:-build/windows-test}
linux=${WINE_E2E_BUILD_DIR:-build/wine-e2e}
step() { printf '\n--- %s (%s)\n' "$1" "$(date -u +%H:%M:%S)"; }

step "Windows build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=MinSizeRel -DMW_WARNINGS_AS_ERRORS=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MinGW-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j"$jobs"
cmake --build "$build" --target installer
exe="$root/$build/src/main/win32/zelora-marketwatch.exe"
setup=$(ls "$root/$build"/packaging/windows/zelora-marketwatch-*-setup.exe)
ls -l "$exe" "$setup"

step "Linux driver of the end-to-end tests"
cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMW_WARNINGS_AS_ERRORS=ON \
  -DMW_BUILD_BENCHMARKS=OFF -DMW_WINDOWS_E2E_GADGET="$root/$build/tests/win/e2e-gadget.exe" \
  >/dev/null
cmake --build "$linux" -j"$jobs" --target exchange-sim wine_e2e_test

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
export WINEPREFIX=${MW_WINE_PREFIX:-$root/$build/wine-prefix}
export MW_WINE_PREFIX=$WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
run_wine() { env -u DISPLAY -u WAYLAND_DISPLAY http_proxy='' HTTP_PROXY='' "$wine" "$@"; }

pids=()
scratch=$(mktemp -d "${TMPDIR:-/tmp}/mw-windows-test.XXXXXX")
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap finish EXIT

step "Wine prefix"
# Made once and kept: a new prefix costs Wine some ten seconds.
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  run_wine wineboot -i >/dev/null 2>&1
  "$wineserver" -w
fi
"$wineserver" -p

step "Windows bindings against the registry"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
server='cross-check.test:3128'
run_wine reg add "$key" /v ProxyEnable /t REG_DWORD /d 1 /f >/dev/null 2>&1
run_wine reg add "$key" /v ProxyServer /t REG_SZ /d "$server" /f >/dev/null 2>&1
# The program expects to be started in its own folder.
(cd "$build/tests/win" && MW_EXPECT_PROXY_SERVER="$server" run_wine ./win-binding-check.exe)
# The gadgets of the later steps go direct.
run_wine reg add "$key" /v ProxyEnable /t REG_DWORD /d 0 /f >/dev/null 2>&1
run_wine reg delete "$key" /v ProxyServer /f >/dev/null 2>&1

step "Windows tests"
sim_port_file=$scratch/sim.port
"$linux/tools/exchange-sim/exchange-sim" --port 0 --port-file "$sim_port_file" \
  >"$scratch/sim.log" 2>&1 &
pids+=($!)
# An HTTPS server whose certificate no authority of the prefix vouches for.
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost \
  -keyout "$scratch/key.pem" -out "$scratch/cert.pem" >/dev/null 2>&1
"$linux/tools/exchange-sim/exchange-sim" --port 0 --port-file "$scratch/tls.port" \
  --tls-cert "$scratch/cert.pem" --tls-key "$scratch/key.pem" >"$scratch/tls.log" 2>&1 &
pids+=($!)
proxy_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
printf 'Port %s\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nLogFile "%s"\nLogLevel Info\n' \
  "$proxy_port" "$scratch/proxy.log" >"$scratch/tinyproxy.conf"
/usr/bin/tinyproxy -d -c "$scratch/tinyproxy.conf" >/dev/null 2>&1 &
pids+=($!)
# The same on IPv6's loopback alone.
printf 'Port %s\nListen ::1\nAllow ::1\nTimeout 30\nLogFile "%s"\nLogLevel Info\n' \
  "$proxy_port" "$scratch/proxy6.log" >"$scratch/tinyproxy6.conf"
/usr/bin/tinyproxy -d -c "$scratch/tinyproxy6.conf" >/dev/null 2>&1 &
pids+=($!)
for file in "$sim_port_file" "$scratch/tls.port"; do
  for _ in $(seq 100); do [[ -s $file ]] && break; sleep 0.1; done
done
(cd "$build/tests/win" &&
  MW_TEST_SIM_URL="http://localhost:$(cat "$sim_port_file")" \
    MW_TEST_PROXY="127.0.0.1:$proxy_port" MW_TEST_PROXY6="[::1]:$proxy_port" \
    MW_TEST_UNTRUSTED_URL="https://localhost:$(cat "$scratch/tls.port")/quellam/mwconfig.xml" \
    http_proxy='' HTTP_PROXY='' \
    "$root/scripts/desktop-session.sh" run "$wine" ./mw-win-tests.exe)

step "end-to-end under Wine"
# One at a time: each test clicks a desktop of its own.
ctest --test-dir "$linux" --output-on-failure --timeout 600 -L wine

step "installer"
"$root/scripts/desktop-session.sh" run env MW_RUN_INSTALLED_SECONDS=3 \
  tests/win/installer_test.sh "$setup" "$exe"
