#!/usr/bin/env bash
# Starts the exchange simulator and the gadget against it. With no display it
# runs both on a throw-away desktop (scripts/desktop-session.sh: Xvfb,
# openbox and a trayer panel for the tray icon), checks that the gadget's
# window came up in its corner and shows something, saves screenshots to out/
# and stops after DEMO_SECONDS (default 12).
#
# DEMO_SCALE (1, 1.25, 1.5, 2, ...) runs the gadget as on a screen scaled so;
# the screenshots are then named demo@<scale>x.png and demo-gadget@<scale>x.png.
# DEMO_PORT (default 8750) is the simulator's port. The gadget's configuration
# address is a build setting, so another port is built in a folder of its
# own, build/demo-<port>. BUILD_DIR names another build folder.
#
#   scripts/demo.sh --windows [ARG...]
# runs the Windows program instead, cross-built with MinGW-w64
# (build/demo-windows[-<port>]), under Wine in a prefix of that build folder;
# its screenshots are out/demo-windows.png and out/demo-gadget-windows.png.
# Other arguments go to the simulator (exchange-sim --help).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

title='Zelora Market Watch'
windows=0
if [[ ${1:-} == --windows ]]; then
  windows=1
  shift
fi
fail() {
  echo "demo: FAILED: $*" >&2
  exit 1
}

port=${DEMO_PORT:-8750}
if ! [[ $port =~ ^[0-9]+$ ]] || ((port < 1 || port > 65535)); then
  fail "DEMO_PORT must be a port number, not $port"
fi
scale=${DEMO_SCALE:-1}
[[ $scale =~ ^[0-9]+(\.[0-9]+)?$ ]] || fail "DEMO_SCALE must be a number such as 1.25, not $scale"
((windows)) && [[ $scale != 1 ]] && fail "DEMO_SCALE is for the Linux program only"
seconds=${DEMO_SECONDS:-12}
[[ $seconds =~ ^[0-9]+(\.[0-9]+)?$ ]] || fail "DEMO_SECONDS must be a number, not $seconds"

# Whether a server could listen on 127.0.0.1:PORT: a real bind, with the
# simulator's own socket options, so that whatever holds the port on any
# address says no. Perl, because Debian always has it, even before the
# dependencies are installed.
port_free() {
  perl -MSocket -e '
    socket(my $s, PF_INET, SOCK_STREAM, 0) or exit 2;
    setsockopt($s, SOL_SOCKET, SO_REUSEADDR, 1);
    bind($s, pack_sockaddr_in($ARGV[0], INADDR_LOOPBACK)) or exit 1;' "$1"
}

# Before anything is installed or built: a demo that cannot run says so now.
if ! port_free "$port"; then
  other=$((port < 65535 ? port + 1 : 1024))
  while ! port_free "$other"; do other=$((other < 65535 ? other + 1 : 1024)); done
  cat >&2 <<EOF
demo: port $port is in use by another program, and the demo's gadget asks the
simulator on that port. Stop that program (ss -ltnp 'sport = :$port' names it),
or run the demo on a free port, for example:

  DEMO_PORT=$other scripts/demo.sh

which builds the demo for that port in build/demo-$other.
EOF
  exit 1
fi

if ((windows)); then
  scripts/install-deps.sh demo windows
  build=${BUILD_DIR:-build/demo-windows}
  [[ $port == 8750 ]] || build=${BUILD_DIR:-build/demo-windows-$port}
  linux=build/demo-windows-simulator
  # Wine reaches the simulator as "localhost".
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=MinSizeRel -DMW_BUILD_TESTS=OFF \
    -DMW_BUILD_BENCHMARKS=OFF -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MinGW-w64-x86_64.cmake" \
    -DMW_CONFIG_URL="http://localhost:$port/quellam/mwconfig.xml" >/dev/null
  cmake --build "$build" -j"$(nproc)" --target zelora-marketwatch
  cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMW_BUILD_TESTS=OFF \
    -DMW_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$linux" -j"$(nproc)" --target exchange-sim
  simulator="$linux/tools/exchange-sim/exchange-sim"
  export WINEPREFIX="$root/$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
else
  scripts/install-deps.sh demo
  if [[ $port == 8750 ]]; then
    build=${BUILD_DIR:-build/demo}
  else
    build=${BUILD_DIR:-build/demo-$port}
  fi
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMW_BUILD_TESTS=OFF \
    -DMW_BUILD_BENCHMARKS=OFF -DMW_CONFIG_URL="http://127.0.0.1:$port/quellam/mwconfig.xml" \
    >/dev/null
  cmake --build "$build" -j"$(nproc)" --target zelora-marketwatch exchange-sim
  simulator="$build/tools/exchange-sim/exchange-sim"
fi

mkdir -p out
sim="" display="" gadget="" runtime=""
# The gadget first, while its X server still runs (else it ends with "The
# X11 connection broke"), then its desktop, then the simulator it talks to.
cleanup() {
  local rc=$?
  set +e
  if [[ -n $gadget ]] && kill -0 "$gadget" 2>/dev/null; then
    kill -TERM "$gadget"
    for _ in $(seq 50); do kill -0 "$gadget" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$gadget" 2>/dev/null
  fi
  [[ -n $gadget ]] && wait "$gadget" 2>/dev/null
  ((windows)) && /usr/lib/wine/wineserver64 -k >/dev/null 2>&1
  [[ -n $display ]] && scripts/desktop-session.sh stop "$display"
  if [[ -n $sim ]]; then
    kill -TERM "$sim" 2>/dev/null
    wait "$sim" 2>/dev/null
  fi
  [[ -n $runtime ]] && rm -rf "$runtime"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
trap 'echo "demo: FAILED: line $LINENO: $BASH_COMMAND" >&2' ERR

host_args=()
((windows)) && host_args=(--host localhost)
"$simulator" --port "$port" "${host_args[@]}" "$@" >out/exchange-sim.log 2>&1 &
sim=$!
for _ in $(seq 50); do
  grep -q listening out/exchange-sim.log 2>/dev/null && break
  kill -0 "$sim" 2>/dev/null || break
  sleep 0.1
done
grep -q listening out/exchange-sim.log ||
  fail "the simulator did not start on port $port:
$(cat out/exchange-sim.log)"

headless=0
if [[ -z "${DISPLAY:-}" ]]; then
  headless=1
  display=$(scripts/desktop-session.sh start --owner $$) || fail "the desktop did not start"
  export DISPLAY=$display
  unset WAYLAND_DISPLAY
fi

suffix=""
[[ "$scale" != 1 ]] && suffix="@${scale}x"
((windows)) && suffix="-windows"

# The gadget writes its log next to itself: run a copy from out/ (a new
# file, so that a copy still running from there is left alone).
started_at=$(date +%s)
if ((windows)); then
  mkdir -p out/windows
  cp --remove-destination "$build/src/main/win32/zelora-marketwatch.exe" out/windows/
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    echo "demo: making a Wine prefix in $WINEPREFIX (once)"
    /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
    /usr/lib/wine/wineserver64 -w
  fi
  (cd out/windows && exec env -u http_proxy -u HTTP_PROXY /usr/lib/wine/wine64 ./zelora-marketwatch.exe) \
    >out/gadget-stderr.log 2>&1 &
  gadget=$!
else
  cp --remove-destination "$build/src/main/zelora-marketwatch" out/
  gadget_env=(-u http_proxy -u HTTP_PROXY)
  [[ "$scale" != 1 ]] && gadget_env+=(QT_SCALE_FACTOR="$scale")
  if ((headless)); then
    # Its single-instance lock and socket in a folder of this run: nothing
    # of a gadget the user runs elsewhere is met or touched.
    runtime=$(mktemp -d /tmp/mw-demo.XXXXXX)
    gadget_env+=(XDG_RUNTIME_DIR="$runtime" TMPDIR="$runtime")
  fi
  (cd out && exec env "${gadget_env[@]}" ./zelora-marketwatch) >out/gadget-stderr.log 2>&1 &
  gadget=$!
fi

# What the gadget said, for a demo that failed.
explain() {
  echo "--- the gadget's standard error (out/gadget-stderr.log)" >&2
  cat out/gadget-stderr.log >&2
  local log
  log=$(find out out/windows -maxdepth 1 -name 'AppLog_*.log' -newermt "@$started_at" 2>/dev/null |
    sort | tail -n 1)
  if [[ -n $log ]]; then
    echo "--- its log ($log)" >&2
    tail -n 20 "$log" >&2
  else
    echo "--- it wrote no log in this run" >&2
  fi
}

# The gadget's window: the one titled so that belongs to this process.
window=""
for _ in $(seq 300); do
  for id in $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null); do
    # Under Wine the window belongs to the Windows process, not to the launcher.
    if ((windows)) || [[ $(xdotool getwindowpid "$id" 2>/dev/null) == "$gadget" ]]; then
      window=$id
    fi
  done
  [[ -n $window ]] && break
  if ! kill -0 "$gadget" 2>/dev/null; then
    wait "$gadget" && status=0 || status=$?
    explain
    ((headless)) || echo "demo: is the gadget running already on this desktop? Close it first." >&2
    fail "the gadget ended (status $status) before its window appeared"
  fi
  sleep 0.1
done
[[ -n $window ]] || { explain; fail "no window titled \"$title\" appeared within 30 s"; }

if ((headless)); then
  # Bottom right above the panel, 150 x 223 as the scale makes it: at
  # 874,505 on this 1024 x 768 screen at scale 1.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "The gadget's window: ${WIDTH}x${HEIGHT} at $X,$Y"
  awk -v s="$scale" -v x="$X" -v y="$Y" -v w="$WIDTH" -v h="$HEIGHT" '
    function near(a, b) { return a - b <= 1 && b - a <= 1 }
    BEGIN { exit !(near(w, 150 * s) && near(h, 223 * s) && near(x + w, 1024) && near(y + h, 728)) }' || { explain; fail "the window is not 150 x 223 (at scale $scale) in the corner above the panel"; }

  sleep "$seconds"
  kill -0 "$gadget" 2>/dev/null || { explain; fail "the gadget ended during the demo"; }
  import -window root "out/demo$suffix.png"
  # A window that was never painted is black: its picture must have some
  # brightness and more than a handful of colours.
  read -r mean colours < <(convert "out/demo$suffix.png" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage \
    -format '%[fx:mean] %k\n' info:)
  echo "The gadget's window on the screenshot: mean brightness $mean, $colours colours"
  awk -v m="$mean" -v c="$colours" 'BEGIN { exit !(m > 0.05 && c > 16) }' ||
    { explain; fail "the gadget's window is blank on the screenshot out/demo$suffix.png"; }
  # The gadget and its tray icon: the screen's bottom-right corner, as large
  # as the gadget at this scale with a margin.
  crop=$(awk -v s="$scale" 'BEGIN { w = int(200 * s); h = int(300 * s); printf "%dx%d+%d+%d", w, h, 1024 - w, 768 - h }')
  convert "out/demo$suffix.png" -crop "$crop" +repage "out/demo-gadget$suffix.png"
  echo "Screenshots: $root/out/demo$suffix.png and $root/out/demo-gadget$suffix.png"
else
  echo "The gadget runs on $DISPLAY; close it from its menu or its close button."
  wait "$gadget" || true
  gadget=""
fi
