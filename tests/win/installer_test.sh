#!/usr/bin/env bash
# Checks the Windows installer under Wine, in the prefix the caller made:
# installs silently, checks the files, the Start-menu shortcut and the
# registry, updates over it without autostart and with it again, uninstalls,
# and checks that only the program's logs are left; then once more into
# another folder without autostart, removed through the uninstall command
# that "Apps and features" runs; folders the installer refuses (a drive's or
# a share's root, a path that is not absolute, a folder holding another
# program's uninstaller), and a path written with forward slashes, which it
# takes. Leaves the prefix as it found it, but for
# the copy the uninstaller makes of itself in the temporary folder, which
# the system deletes at its next start.
#
#   installer_test.sh INSTALLER [PROGRAM]
#
# INSTALLER is zelora-marketwatch-<version>-setup.exe; PROGRAM, when given,
# the .exe it was packed from, compared byte for byte with the installed one.
#
# Environment:
#   WINEPREFIX   the Wine prefix (required), best with a persistent
#                wineserver (`wineserver -p`)
#   WINE         the Wine launcher (default: wine, wine64 or
#                /usr/lib/wine/wine64, the first found)
#   MW_RUN_INSTALLED_SECONDS
#                when set above 0, the installed program is started after
#                each install and must still run after that many seconds;
#                the update and the uninstaller must then close it (needs a
#                DISPLAY)
#
# Exits non-zero when any check fails, after printing every failed check.
set -uo pipefail

usage() {
  echo "usage: WINEPREFIX=<prefix> $0 INSTALLER [PROGRAM]" >&2
  exit 2
}
(($# == 1 || $# == 2)) || usage
[[ -n ${WINEPREFIX:-} && -d $WINEPREFIX ]] || {
  echo "installer_test: WINEPREFIX must name an existing Wine prefix" >&2
  exit 2
}
installer=$(readlink -f "$1")
program=${2:+$(readlink -f "$2")}
[[ -f $installer ]] || usage
[[ -z $program || -f $program ]] || usage
[[ $(basename "$installer") =~ ^zelora-marketwatch-(.+)-setup\.exe$ ]] || {
  echo "installer_test: expected zelora-marketwatch-<version>-setup.exe, got $(basename "$installer")" >&2
  exit 2
}
version=${BASH_REMATCH[1]}
run_seconds=${MW_RUN_INSTALLED_SECONDS:-0}

if [[ -z ${WINE:-} ]]; then
  for candidate in wine wine64 /usr/lib/wine/wine64; do
    if command -v "$candidate" >/dev/null 2>&1; then
      WINE=$(command -v "$candidate")
      break
    fi
  done
fi
[[ -n ${WINE:-} ]] || {
  echo "installer_test: no Wine launcher found" >&2
  exit 2
}
# No Mono or Gecko prompts, and no menu entries on this machine's own
# desktop for the Start-menu shortcut.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}mscoree,mshtml,winemenubuilder.exe=d"

wine_run() { "$WINE" "$@" 2>/dev/null | tr -d '\r'; }

failures=()
fail() {
  failures+=("$*")
  echo "FAIL: $*"
}
pass() { echo "ok:   $*"; }
# check DESCRIPTION COMMAND...: the command's success is the check's.
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
# wait_until SECONDS COMMAND...: true once the command succeeds.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# The registry, as `reg query KEY` prints it: one Wine start reads every
# value of the key. value_in LISTING NAME prints a value's data, or fails
# when the value is missing.
reg_listing() { wine_run reg query "$1"; }
value_in() {
  sed -n "s/^ *$2 \{4\}REG_[A-Z_]* \{4\}//p" <<<"$1" | head -n 1 | grep '' || return 1
}
reg_value() {
  local listing
  listing=$(reg_listing "$1") || return 1
  value_in "$listing" "$2"
}
reg_key_exists() { wine_run reg query "$1" >/dev/null; }
reg_value_absent() { ! reg_value "$1" "$2" >/dev/null; }
equals() { [[ $1 == "$2" ]]; }

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZeloraMarketWatch'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
run_name=ZeloraMarketWatch
exe_name=zelora-marketwatch.exe

local_appdata_win=$(wine_run cmd /c echo %LOCALAPPDATA%)
appdata_win=$(wine_run cmd /c echo %APPDATA%)
unix_path() { wine_run winepath -u "$1"; }
shortcut=$(unix_path "$appdata_win\\Microsoft\\Windows\\Start Menu\\Programs\\Zelora Market Watch.lnk")
default_dir_win="$local_appdata_win\\Programs\\Zelora Market Watch"
other_dir_win="$local_appdata_win\\Other Programs\\Market Watch 2"
# Another program's folder, with its own uninstaller; and a folder named with
# forward slashes, as C:/mw-installer-test/slashes.
foreign_dir_win='C:\mw-installer-test-other'
slashes_dir_win='C:\mw-installer-test\slashes'
[[ -n $local_appdata_win && -n $shortcut ]] || {
  echo "installer_test: cannot read the prefix's folders" >&2
  exit 2
}

reg_key_exists "$uninstall_key" && {
  echo "installer_test: the program is already installed in $WINEPREFIX; remove it first" >&2
  exit 2
}
for dir in "$default_dir_win" "$other_dir_win" "$foreign_dir_win" "${slashes_dir_win%\\*}"; do
  [[ -e $(unix_path "$dir") ]] && {
    echo "installer_test: $(unix_path "$dir") exists already; remove it first" >&2
    exit 2
  }
done

# The program started by this script, stopped by its id if a check left it
# running; the planted logs' reference copies and the program's output.
running_pid=""
planted_dirs=()
work=$(mktemp -d "${TMPDIR:-/tmp}/mw-installer-test.XXXXXX")
cleanup() {
  if [[ -n $running_pid ]] && kill -0 "$running_pid" 2>/dev/null; then
    kill "$running_pid" 2>/dev/null
  fi
  local dir
  for dir in "${planted_dirs[@]}"; do
    rm -f "$dir"/AppLog_*.log
    rmdir "$dir" 2>/dev/null
  done
  # The folder above the one chosen with /D= came from the installer too.
  rmdir "$(unix_path "${other_dir_win%\\*}")" "$(unix_path "${slashes_dir_win%\\*}")" 2>/dev/null
  rm -rf "$(unix_path "$foreign_dir_win")"
  rm -rf "$work"
}
trap cleanup EXIT

process_ended() {
  [[ ! -e /proc/$1 ]] || [[ $(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) == Z ]]
}

# install LABEL SWITCH...: runs the installer, checks its exit code.
install() {
  local label=$1
  shift
  local rc=0
  "$WINE" "$installer" "$@" >/dev/null 2>&1 || rc=$?
  check "$label: the installer ($*) exits with 0 (got $rc)" equals "$rc" 0
}

# refuse LABEL FOLDER WORDS: a silent install into FOLDER (one word) ends with
# 2 and says why on its standard error (WORDS among it), and installs nothing
# there; an installation made earlier stays where and as it is.
refuse() {
  local label=$1 folder=$2 words=$3 rc=0 said location
  local before
  before=$(reg_value "$uninstall_key" InstallLocation) || before=""
  said=$("$WINE" "$installer" /S "/D=$folder" 2>&1 >/dev/null) || rc=$?
  said=$(tr -d '\r' <<<"$said")
  check "$label: the installer exits with 2 (got $rc)" equals "$rc" 2
  check "$label: it says why ('$said')" grep -qF -- "$words" <<<"$said"
  location=$(reg_value "$uninstall_key" InstallLocation) || location=""
  check "$label: the installation stays in '$before' (now '$location')" equals "$location" "$before"
  if [[ -n $before && -n $program ]]; then
    check "$label: the installed program is untouched" same_file "$program" "$(unix_path "$before")/$exe_name"
  fi
}

shortcut_names() {
  # The link's own copy of the target path: ASCII in its link information,
  # UTF-16 in its string data.
  local texts
  texts=$(strings -n 6 "$shortcut"; strings -e l -n 6 "$shortcut")
  grep -Fx -- "$1" <<<"$texts" >/dev/null
}

same_file() { cmp -s "$1" "$2"; }

# check_installed LABEL DIR_WIN AUTOSTART(yes|no)
check_installed() {
  local label=$1 dir_win=$2 autostart=$3
  local dir
  dir=$(unix_path "$dir_win")
  check "$label: the program is in $dir" test -f "$dir/$exe_name"
  check "$label: the uninstaller is in $dir" test -f "$dir/uninstall.exe"
  if [[ -n $program ]]; then
    check "$label: the installed program is the one built" same_file "$program" "$dir/$exe_name"
  fi
  local extra
  extra=$(find "$dir" -mindepth 1 -maxdepth 1 ! -name "$exe_name" ! -name uninstall.exe \
    ! -name 'AppLog_*.log' -printf '%f ')
  check "$label: nothing else in the folder (found: ${extra:-nothing})" equals "$extra" ""
  check "$label: the Start-menu shortcut exists" test -f "$shortcut"
  check "$label: the shortcut starts $dir_win\\$exe_name" shortcut_names "$dir_win\\$exe_name"

  local size_kb
  size_kb=$((($(stat -c %s "$dir/$exe_name") + 1023) / 1024))
  local -a expected=(
    "DisplayName|Zelora Market Watch"
    "DisplayVersion|$version"
    "InstallLocation|$dir_win"
    "DisplayIcon|$dir_win\\$exe_name,0"
    "UninstallString|\"$dir_win\\uninstall.exe\""
    "QuietUninstallString|\"$dir_win\\uninstall.exe\" /S"
    "NoModify|0x1"
    "NoRepair|0x1"
    "EstimatedSize|$(printf '0x%x' "$size_kb")"
  )
  local listing entry name want got
  listing=$(reg_listing "$uninstall_key") || listing=""
  for entry in "${expected[@]}"; do
    name=${entry%%|*}
    want=${entry#*|}
    got=$(value_in "$listing" "$name") || got="(missing)"
    check "$label: Uninstall\\$name is '$want' (got '$got')" equals "$got" "$want"
  done
  got=$(value_in "$listing" Publisher) || got=""
  check "$label: Uninstall\\Publisher is set (got '$got')" test -n "$got"

  if [[ $autostart == yes ]]; then
    want="\"$dir_win\\$exe_name\""
    got=$(reg_value "$run_key" "$run_name") || got="(missing)"
    check "$label: Run\\$run_name is '$want' (got '$got')" equals "$got" "$want"
  else
    check "$label: no Run\\$run_name value" reg_value_absent "$run_key" "$run_name"
  fi
}

# start_program LABEL DIR_WIN: when asked for, starts the installed program
# and checks it still runs after the moment given.
start_program() {
  ((run_seconds > 0)) || return 0
  local label=$1 dir
  dir=$(unix_path "$2")
  (cd "$dir" && exec "$WINE" "$dir/$exe_name" >"$work/program-output.txt" 2>&1) &
  running_pid=$!
  sleep "$run_seconds"
  if kill -0 "$running_pid" 2>/dev/null; then
    pass "$label: the installed program still runs after ${run_seconds}s"
  else
    fail "$label: the installed program ended within ${run_seconds}s; its output:"
    sed 's/^/    /' "$work/program-output.txt"
  fi
}

# program_closed LABEL: the update or the uninstaller closed the program.
program_closed() {
  [[ -n $running_pid ]] || return 0
  check "$1: the running program was closed" wait_until 10 process_ended "$running_pid"
  running_pid=""
}

# An earlier day's log, as the program writes it next to itself; its name
# in $log. Not today's: a running program may add to that one.
plant_log() {
  local dir=$1
  log=AppLog_02012024.log
  printf '09:30:00  : Form_Load : planted by the installer test : Information\r\n' >"$dir/$log"
  planted_dirs+=("$dir")
  cp "$dir/$log" "$work/$log"
}

# The logs in folder $1 before an uninstall, in logs_before.
note_logs() {
  mapfile -t logs_before < <(find "$1" -mindepth 1 -maxdepth 1 -name 'AppLog_*.log' -printf '%f\n')
}

# check_removed LABEL DIR_WIN UNINSTALLER(gone|kept)
check_removed() {
  local label=$1 dir_win=$2 uninstaller=$3 dir
  dir=$(unix_path "$dir_win")
  check "$label: the program is gone" test ! -e "$dir/$exe_name"
  if [[ $uninstaller == gone ]]; then
    check "$label: the uninstaller is gone" test ! -e "$dir/uninstall.exe"
  else
    check "$label: the uninstaller, run in place, is left" test -f "$dir/uninstall.exe"
    rm -f "$dir/uninstall.exe"
  fi
  check "$label: the Start-menu shortcut is gone" test ! -e "$shortcut"
  check "$label: the Uninstall key is gone" eval "! reg_key_exists '$uninstall_key'"
  check "$label: the Run value is gone" reg_value_absent "$run_key" "$run_name"
  check "$label: the log is left, unchanged" same_file "$work/$log" "$dir/$log"
  local name
  for name in "${logs_before[@]}"; do
    [[ $name == "$log" ]] && continue
    check "$label: the program's own log $name is left" test -f "$dir/$name"
  done
  local extra
  extra=$(find "$dir" -mindepth 1 -maxdepth 1 ! -name 'AppLog_*.log' -printf '%f ')
  check "$label: only logs are left in the folder (found: ${extra:-nothing})" equals "$extra" ""
}

echo "== Wine prefix $WINEPREFIX, installer $(basename "$installer"), version $version"

# 1. A first install with the default choices.
install "install" /S
check_installed "install" "$default_dir_win" yes
start_program "install" "$default_dir_win"
default_dir=$(unix_path "$default_dir_win")
plant_log "$default_dir"

# Folders the installer refuses rather than putting the program into the
# earlier or the default folder without a word.
refuse "refuse a drive's root" 'C:\' "is the root of a drive"
check "refuse a drive's root: nothing in C:\\" test ! -e "$(unix_path 'C:\')$exe_name"
refuse "refuse a relative folder" 'relative\dir' "is not a full path"
check "refuse a relative folder: nothing where it started" test ! -e "relative/dir"
refuse "refuse a share's root" '\\server\share' "is the root of a network share"
foreign_dir=$(unix_path "$foreign_dir_win")
mkdir -p "$foreign_dir"
printf 'another program\n' >"$foreign_dir/uninstall.exe"
refuse "refuse another program's folder" "$foreign_dir_win" "holds files of another program"
check "refuse another program's folder: its uninstaller is untouched" \
  equals "$(cat "$foreign_dir/uninstall.exe")" "another program"
check "refuse another program's folder: nothing added" \
  equals "$(ls "$foreign_dir")" "uninstall.exe"

# 2. An update over it that turns autostart off, closing the running program.
install "update /NOAUTOSTART" /S /NOAUTOSTART
program_closed "update /NOAUTOSTART"
check_installed "update /NOAUTOSTART" "$default_dir_win" no
check "update /NOAUTOSTART: the log is left, unchanged" same_file "$work/$log" "$default_dir/$log"

# 3. And one that turns it on again.
install "update" /S
check_installed "update" "$default_dir_win" yes
start_program "update" "$default_dir_win"

# 4. The uninstaller, waited for: _?= keeps it from copying itself away. It
# cannot remove its own running file then, as NSIS documents; step 6 sees an
# uninstaller remove itself.
# _?= is unquoted and last, as /D= is.
read -ra target_words <<<"_?=$default_dir_win"
note_logs "$default_dir"
rc=0
"$WINE" "$default_dir/uninstall.exe" /S "${target_words[@]}" >/dev/null 2>&1 || rc=$?
check "uninstall: the uninstaller exits with 0 (got $rc)" equals "$rc" 0
program_closed "uninstall"
check_removed "uninstall" "$default_dir_win" kept

# 5. Another folder, autostart off from the start. NSIS wants /D= last and
# unquoted even with blanks, as typed at a prompt; Wine would quote a single
# argument holding blanks, so the words go separately and Wine joins them.
read -ra target_words <<<"/D=$other_dir_win"
install "install /NOAUTOSTART /D" /S /NOAUTOSTART "${target_words[@]}"
check_installed "install /NOAUTOSTART /D" "$other_dir_win" no
start_program "install /NOAUTOSTART /D" "$other_dir_win"
other_dir=$(unix_path "$other_dir_win")
plant_log "$other_dir"

# An update without /D= goes where the installation is, not to the default.
install "update in place" /S /NOAUTOSTART
program_closed "update in place"
check_installed "update in place" "$other_dir_win" no
check "update in place: nothing in the default folder" test ! -e "$default_dir/$exe_name"
start_program "update in place" "$other_dir_win"

# quiet_uninstall LABEL DIR_WIN: removes the installation in DIR_WIN as "Apps
# and features" removes it quietly: the uninstaller copies itself to the
# temporary folder and returns at once, so the checks wait for its work to
# show.
quiet_uninstall() {
  local label=$1 dir_win=$2 dir quiet rc=0
  dir=$(unix_path "$dir_win")
  quiet=$(reg_value "$uninstall_key" QuietUninstallString) || quiet=""
  if [[ ! $quiet =~ ^\"([^\"]+)\"\ (.*)$ ]]; then
    fail "$label: QuietUninstallString has no quoted program ('$quiet')"
    return
  fi
  read -ra quiet_switches <<<"${BASH_REMATCH[2]}"
  note_logs "$dir"
  "$WINE" "${BASH_REMATCH[1]}" "${quiet_switches[@]}" >/dev/null 2>&1 || rc=$?
  check "$label: the command exits with 0 (got $rc)" equals "$rc" 0
  check "$label: it finishes within 30 s" wait_until 30 eval \
    "! reg_key_exists '$uninstall_key' && [[ ! -e '$dir/uninstall.exe' ]]"
  program_closed "$label"
  check_removed "$label" "$dir_win" gone
}

# 6. Removed as "Apps and features" removes it.
quiet_uninstall "quiet uninstall" "$other_dir_win"

# 7. A folder written with forward slashes is the same folder to Windows: the
# installer takes it, with back slashes.
install "install /D with forward slashes" /S "/D=${slashes_dir_win//\\//}"
check_installed "install /D with forward slashes" "$slashes_dir_win" yes
plant_log "$(unix_path "$slashes_dir_win")"
quiet_uninstall "quiet uninstall from the forward-slash folder" "$slashes_dir_win"

echo
if ((${#failures[@]})); then
  echo "installer_test: ${#failures[@]} check(s) failed:"
  printf '  %s\n' "${failures[@]}"
  exit 1
fi
echo "installer_test: all checks passed"
