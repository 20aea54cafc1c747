#!/usr/bin/env bash
# A throw-away X desktop for tests that need a real window manager and a
# notification area: Xvfb with a 1024 x 768 screen, openbox, and a trayer
# panel 40 pixels high along the bottom edge holding the tray.
#
#   desktop-session.sh start [--owner PID]   starts one and prints its DISPLAY (":N")
#   desktop-session.sh stop DISPLAY          stops the one started for DISPLAY
#   desktop-session.sh run COMMAND [ARG...]  runs COMMAND with DISPLAY set inside
#                                            a new one, then stops it
#
# With --owner the session also stops by itself once process PID has ended,
# so a test that crashes leaves nothing running. Only the processes that
# start launched are ever stopped, by their ids.
set -euo pipefail

self=$(readlink -f "$0")
state_root=${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}

state_dir() { echo "$state_root/mw-desktop-session-${1#:}"; }

# wait_for SECONDS COMMAND...: until COMMAND succeeds, or fail.
wait_for() {
  local tries=$(($1 * 10))
  shift
  until "$@" >/dev/null 2>&1; do
    ((tries-- > 0)) || return 1
    sleep 0.1
  done
}

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
# The window manager has given the panel its strut: the work area ends above it.
panel_ready() { xprop -root _NET_WORKAREA | grep -q '= 0, 0, 1024, 728'; }

# Launches a daemon of the session in a session of its own, detached from
# the caller's output so that $(desktop-session.sh start) returns.
launch() {
  setsid "$@" </dev/null >/dev/null 2>&1 &
  echo $! >>"$dir/pids"
}

stop_dir() {
  local dir=$1 pid pids
  [[ -f $dir/pids ]] || { rm -rf "$dir"; return 0; }
  pids=$(tac "$dir/pids")
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $pids; do
    wait_for 5 bash -c "! kill -0 $pid" || kill -KILL "$pid" 2>/dev/null || true
  done
  rm -rf "$dir"
}

start() {
  local owner=""
  if [[ ${1:-} == --owner ]]; then owner=${2:?--owner needs a process id}; fi
  local tool
  for tool in Xvfb openbox trayer xprop setsid; do
    command -v "$tool" >/dev/null || { echo "desktop-session: $tool is missing" >&2; exit 1; }
  done

  # Xvfb picks a free display itself and writes its number to fd 3.
  local numberfile
  numberfile=$(mktemp)
  setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp \
    3>"$numberfile" </dev/null >/dev/null 2>&1 &
  local xvfb=$!
  if ! wait_for 15 test -s "$numberfile"; then
    kill "$xvfb" 2>/dev/null || true
    rm -f "$numberfile"
    echo "desktop-session: Xvfb did not start" >&2
    exit 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$numberfile")"
  rm -f "$numberfile"
  dir=$(state_dir "$DISPLAY")
  mkdir -p "$dir"
  echo "$xvfb" >"$dir/pids"
  # Display numbers are reused at once: the token tells this session from a
  # later one on the same display, so that a late watcher never stops that.
  local token="$$-$RANDOM-$(date +%s%N)"
  echo "$token" >"$dir/session"

  launch openbox
  wait_for 15 wm_ready || { stop_dir "$dir"; echo "desktop-session: openbox did not start" >&2; exit 1; }
  # A panel started while the window manager is still settling sometimes
  # never gets its strut: start it again rather than wait for nothing.
  local attempt
  for attempt in 1 2 3; do
    launch trayer --edge bottom --align right --widthtype percent --width 100 --height 40 \
      --SetDockType true --SetPartialStrut true --expand true --transparent false --tint 0x404040
    wait_for 5 panel_ready && break
    kill "$(tail -n 1 "$dir/pids")" 2>/dev/null || true
  done
  panel_ready 2>/dev/null || { stop_dir "$dir"; echo "desktop-session: trayer did not start" >&2; exit 1; }

  if [[ -n $owner ]]; then
    setsid "$self" _watch "$owner" "$DISPLAY" "$token" </dev/null >/dev/null 2>&1 &
  fi
  echo "$DISPLAY"
}

watch() {
  local owner=$1 dir token=$3
  dir=$(state_dir "$2")
  ours() { [[ $(cat "$dir/session" 2>/dev/null) == "$token" ]]; }
  while kill -0 "$owner" 2>/dev/null && ours; do sleep 1; done
  if ours; then stop_dir "$dir"; fi
}

case ${1:-} in
  start) shift; start "$@" ;;
  stop) stop_dir "$(state_dir "${2:?stop needs the DISPLAY that start printed}")" ;;
  run)
    shift
    [[ $# -gt 0 ]] || { echo "usage: $0 run COMMAND [ARG...]" >&2; exit 2; }
    display=$(start --owner $$)
    trap 'stop_dir "$(state_dir "$display")"' EXIT
    DISPLAY=$display "$@"
    ;;
  _watch) watch "$2" "$3" "$4" ;;
  *)
    echo "usage: $0 start [--owner PID] | stop DISPLAY | run COMMAND [ARG...]" >&2
    exit 2
    ;;
esac
