#!/usr/bin/env bash
# The one way this project starts a throw-away X desktop (the demo, the
# package test, the benchmarks and the tests all use it): Xvfb, openbox, and
# a trayer panel 40 pixels high along the bottom edge holding the
# notification area.
#
#   desktop-session.sh start [--owner PID] [--size WxH] [--no-panel]
#       starts one and prints its DISPLAY (":N")
#   desktop-session.sh stop DISPLAY
#       stops the one started for DISPLAY
#   desktop-session.sh run [--size WxH] [--no-panel] COMMAND [ARG...]
#       runs COMMAND with DISPLAY set inside a new one, then stops it
#
# --size is the screen's size (default 1024x768); --no-panel leaves out the
# panel, and so the notification area: the work area is then the whole
# screen. The X server picks a free display number itself (-displayfd), so
# any number of desktops may start at once. start returns once the window
# manager runs and the panel's strut has been taken off the work area.
#
# With --owner the desktop also stops by itself once process PID has ended,
# so a test that crashes leaves nothing running. Only the processes that
# start launched are ever stopped, by their ids, each checked against its
# start time so that an id the system has handed on is left alone.
set -euo pipefail

self=$(readlink -f "$0")
# Display numbers are one namespace for the whole machine, whatever the
# caller's TMPDIR or XDG_RUNTIME_DIR: so is the record of who started which.
state_root=/tmp/mw-desktop-session.$(id -u)
panel_height=40

usage() {
  echo "usage: $0 start [--owner PID] [--size WxH] [--no-panel] | stop DISPLAY" \
    "| run [--size WxH] [--no-panel] COMMAND [ARG...]" >&2
  exit 2
}
say() { echo "desktop-session: $*" >&2; }

state_dir() {
  local display=${1#:}
  display=${display%.*} # ":N.0" names the same display as ":N"
  [[ $display =~ ^[0-9]+$ ]] || { say "not a display: $1"; exit 2; }
  echo "$state_root/$display"
}

# wait_for SECONDS COMMAND...: until COMMAND succeeds, or fail.
wait_for() {
  local tries=$(($1 * 10))
  shift
  until "$@" >/dev/null 2>&1; do
    ((tries-- > 0)) || return 1
    sleep 0.1
  done
}

# The start time of process PID in clock ticks since boot, or nothing.
start_time() {
  local stat fields
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  read -ra fields <<<"${stat##*) }" # the fields after the command's name
  echo "${fields[19]}"
}

# Whether PID is still the process that was started at START. A zombie has
# ended: whoever reaps orphans here may not do so soon.
ours() {
  local stat fields
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  read -ra fields <<<"${stat##*) }"
  [[ ${fields[19]} == "$2" && ${fields[0]} != [ZX] ]]
}

# launch NAME COMMAND...: starts a daemon of the desktop in a session of its
# own, detached from the caller's output so that $(desktop-session.sh start)
# returns, and records it. Its output goes to NAME.log beside the record.
launch() {
  local name=$1
  shift
  setsid "$@" </dev/null >>"$dir/$name.log" 2>&1 &
  launched=$!
  echo "$launched $(start_time "$launched") $name" >>"$dir/pids"
}

# stop_one PID START: ends it, by force after five seconds.
stop_one() {
  [[ $1 != "$$" ]] || return 0 # the watcher, stopping the desktop itself
  ours "$1" "$2" || return 0
  kill -TERM "$1" 2>/dev/null || return 0
  wait_for 5 eval "! ours $1 $2" || kill -KILL "$1" 2>/dev/null || true
}

stop_dir() {
  local dir=$1 pid start name
  [[ -d $dir ]] || return 0
  if [[ -f $dir/pids ]]; then
    # The watcher, the panel and the window manager first: the latter two
    # would only complain about a lost X connection.
    while read -r pid start name; do
      [[ -n $start ]] && stop_one "$pid" "$start"
    done < <(tac "$dir/pids")
  fi
  rm -rf "$dir"
}

# Prints the ends of the desktop's logs, for a start that failed.
show_logs() {
  local log
  for log in "$dir"/*.log; do
    [[ -s $log ]] && { echo "--- $(basename "$log")"; tail -n 15 "$log"; } >&2
  done
  return 0
}

start() {
  local owner="" size=1024x768 panel=1
  while (($#)); do
    case $1 in
      --owner) owner=${2:?--owner needs a process id}; shift 2 ;;
      --size) size=${2:?--size needs WxH}; shift 2 ;;
      --no-panel) panel=0; shift ;;
      *) usage ;;
    esac
  done
  local owner_start=""
  if [[ -n $owner ]]; then
    [[ $owner =~ ^[0-9]+$ ]] || { say "--owner needs a process id"; exit 2; }
    owner_start=$(start_time "$owner")
    [[ -n $owner_start ]] || { say "no process $owner"; exit 1; }
  fi
  [[ $size =~ ^([1-9][0-9]*)x([1-9][0-9]*)$ ]] || { say "--size needs WxH, not $size"; exit 2; }
  local width=${BASH_REMATCH[1]} height=${BASH_REMATCH[2]}
  ((!panel || height > panel_height)) || { say "a screen $height pixels high has no room for the panel"; exit 2; }
  local tool tools=(Xvfb openbox xprop setsid)
  ((panel)) && tools+=(trayer)
  for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { say "$tool is missing (scripts/install-deps.sh desktop)"; exit 1; }
  done

  mkdir -m 700 "$state_root" 2>/dev/null || true # another start may make it first
  [[ -d $state_root && -O $state_root ]] || { say "$state_root is not a folder of this user"; exit 1; }
  # Until the server has told its display number, the record lives in a
  # folder of its own; whatever goes wrong from here stops what was started.
  dir=$(mktemp -d "$state_root/starting.XXXXXX")
  trap 'show_logs; stop_dir "$dir"' EXIT
  trap 'exit 1' INT TERM HUP

  # Xvfb takes the first free display number itself and writes it to fd 3
  # once it accepts clients: no scan for free numbers, no race with another
  # desktop starting at the same moment.
  launch xvfb Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp -noreset \
    3>"$dir/number"
  local xvfb=$launched xvfb_start
  xvfb_start=$(start_time "$xvfb")
  xvfb_settled() { [[ -s $dir/number ]] || ! ours "$xvfb" "$xvfb_start"; }
  wait_for 30 xvfb_settled || { say "Xvfb gave no display number"; exit 1; }
  ours "$xvfb" "$xvfb_start" || { say "Xvfb ended"; exit 1; }
  local number
  number=$(tr -d '[:space:]' <"$dir/number")
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
  # The number is free for this server only, so a record under it is a
  # leftover of a desktop whose processes are all gone.
  local final
  final=$(state_dir "$DISPLAY")
  rm -rf "$final"
  mv "$dir" "$final"
  dir=$final
  # Display numbers are reused at once: the token tells this desktop from a
  # later one on the same number, so that a late watcher never stops that.
  local token
  token="$$-$RANDOM-$(date +%s%N)"
  echo "$token" >"$dir/session"

  # A window mapped before the window manager runs is never framed by it.
  local attempt wm
  for attempt in 1 2 3; do
    launch openbox openbox --sm-disable
    wm=$launched
    wait_for 30 wm_ready && break
    say "openbox did not come up (attempt $attempt)"
    stop_one "$wm" "$(start_time "$wm")"
  done
  wm_ready 2>/dev/null || { say "openbox did not start"; exit 1; }

  if ((panel)); then
    # A panel started while the window manager is still settling sometimes
    # never gets its strut: start it again rather than wait for nothing.
    local tray
    for attempt in 1 2 3; do
      launch trayer trayer --edge bottom --align right --widthtype percent --width 100 \
        --height "$panel_height" --SetDockType true --SetPartialStrut true --expand true \
        --transparent false --tint 0x404040
      tray=$launched
      wait_for $((5 * attempt)) panel_ready "$width" "$height" && break
      say "the panel got no strut (attempt $attempt)"
      stop_one "$tray" "$(start_time "$tray")"
    done
    panel_ready "$width" "$height" 2>/dev/null || { say "trayer did not start"; exit 1; }
  fi

  if [[ -n $owner ]]; then
    setsid "$self" _watch "$owner" "$owner_start" "$DISPLAY" "$token" </dev/null >/dev/null 2>&1 &
    echo "$! $(start_time $!) watch" >>"$dir/pids"
  fi
  trap - EXIT INT TERM HUP
  echo "$DISPLAY"
}

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
# The window manager has given the panel its strut: the work area ends above it.
panel_ready() {
  xprop -root _NET_WORKAREA | grep -Eq "= 0, 0, $1, $(($2 - panel_height))(,|\$)"
}

# Stops the desktop once its owner has ended.
watch() {
  local owner=$1 owner_start=$2 dir token=$4 tick
  dir=$(state_dir "$3")
  current() { [[ $(cat "$dir/session" 2>/dev/null) == "$token" ]]; }
  # A pipe nobody writes to: reading it waits a second without a sleep
  # process each time.
  exec {tick}<> <(:)
  while ours "$owner" "$owner_start" && current; do read -r -t 1 -u "$tick" || true; done
  if current; then stop_dir "$dir"; fi
}

run() {
  local options=()
  while (($#)); do
    case $1 in
      --size) options+=("$1" "${2:?--size needs WxH}"); shift 2 ;;
      --no-panel) options+=("$1"); shift ;;
      *) break ;;
    esac
  done
  (($#)) || usage
  # Global: the exit trap reads it after this function has returned.
  display=$(start --owner $$ "${options[@]}")
  trap 'stop_dir "$(state_dir "$display")"' EXIT
  trap 'exit 130' INT TERM HUP
  unset WAYLAND_DISPLAY
  DISPLAY=$display "$@"
}

case ${1:-} in
  start) shift; start "$@" ;;
  stop) stop_dir "$(state_dir "${2:?stop needs the DISPLAY that start printed}")" ;;
  run) shift; run "$@" ;;
  _watch) watch "$2" "$3" "$4" "$5" ;;
  *) usage ;;
esac
