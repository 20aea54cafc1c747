#!/usr/bin/env bash
# Starts the exchange simulator and the gadget against it. With no display it
# runs both under Xvfb (with openbox and a trayer panel for the tray icon),
# saves screenshots to out/ and stops after DEMO_SECONDS (default 12).
# DEMO_SCALE (1, 1.25, 1.5, 2, ...) runs the gadget as on a screen scaled so;
# the screenshots are then named demo@<scale>x.png and demo-gadget@<scale>x.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh

build=${BUILD_DIR:-build/demo}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMW_BUILD_TESTS=OFF \
  -DMW_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target zelora-marketwatch exchange-sim

mkdir -p out
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

"$build/tools/exchange-sim/exchange-sim" --port 8750 "$@" >out/exchange-sim.log 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  grep -q listening out/exchange-sim.log 2>/dev/null && break
  sleep 0.1
done
grep -q listening out/exchange-sim.log || { cat out/exchange-sim.log; exit 1; }

headless=0
if [[ -z "${DISPLAY:-}" ]]; then
  headless=1
  n=99
  while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=":$n"
  for _ in $(seq 100); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  trayer --edge bottom --align right --SetDockType true --SetPartialStrut true \
    --widthtype request --height 40 --transparent false --tint 0x303030 >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do xprop -root _NET_WORKAREA 2>/dev/null | grep -q ', 728' && break; sleep 0.1; done
fi

scale=${DEMO_SCALE:-1}
suffix=""
[[ "$scale" != 1 ]] && suffix="@${scale}x"

# The gadget writes its log next to itself: run a copy from out/.
cp "$build/src/main/zelora-marketwatch" out/
if [[ "$scale" != 1 ]]; then
  (cd out && QT_SCALE_FACTOR="$scale" exec ./zelora-marketwatch) &
else
  (cd out && exec ./zelora-marketwatch) &
fi
gadget=$!
pids+=($gadget)

if ((headless)); then
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name 'Zelora Market Watch' >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep "${DEMO_SECONDS:-12}"
  import -window root "out/demo$suffix.png"
  # The gadget and its tray icon: the screen's bottom-right corner, as large
  # as the gadget at this scale with a margin.
  crop=$(awk -v s="$scale" 'BEGIN { w = int(200 * s); h = int(300 * s); printf "%dx%d+%d+%d", w, h, 1024 - w, 768 - h }')
  convert "out/demo$suffix.png" -crop "$crop" +repage "out/demo-gadget$suffix.png"
  echo "Screenshots: $root/out/demo$suffix.png and $root/out/demo-gadget$suffix.png"
else
  echo "The gadget runs on $DISPLAY; close it from its menu or its close button."
  wait "$gadget" || true
fi
