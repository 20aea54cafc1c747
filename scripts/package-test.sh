#!/usr/bin/env bash
# The Debian package from end to end: builds it (Release, against the
# simulator on a loopback port that this run's simulator holds from the start,
# so that no fixed port need be free), installs it on this machine with
# apt-get, checks its files, runs the INSTALLED gadget as an unprivileged user
# on a private X desktop (scripts/desktop-session.sh) against the simulator,
# then removes the package and checks that its files are gone.
#
# Whatever fails, the machine is left as it was found: the processes stopped,
# the package and anything apt-get pulled in with it removed, the throwaway
# user deleted. Runs as root (CI) or as a user who may sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh package

package=zelora-marketwatch
build=${PACKAGE_BUILD_DIR:-build/package}
title='Zelora Market Watch'
icon_sizes=(16 22 24 32 48 64 128 256)
started=$SECONDS

sudo=()
(($(id -u) != 0)) && sudo=(sudo)
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=300)

step() { echo "== $*"; }
fail() {
  echo "package-test: FAILED: $*" >&2
  exit 1
}
installed_now() { dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; }

tmp=$(mktemp -d /tmp/mw-package-test.XXXXXX)
chmod 755 "$tmp" # apt's download user and the throwaway user read from here
sim=""
gadget=""
display=""
installed=0
extras=()
user=""
created_user=0

cleanup() {
  local rc=$?
  set +e
  if ((rc != 0)); then
    for f in "$tmp"/exchange-sim.log "$tmp"/gadget.log; do
      [[ -s $f ]] && { echo "--- $f" >&2; tail -n 20 "$f" >&2; }
    done
  fi
  # The gadget while its X server still runs, then its desktop, then the
  # simulator it talks to.
  if [[ -n $gadget ]]; then
    kill -TERM "$gadget" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$gadget" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$gadget" 2>/dev/null
    wait "$gadget" 2>/dev/null
  fi
  [[ -n $display ]] && scripts/desktop-session.sh stop "$display"
  if [[ -n $sim ]]; then
    kill -TERM "$sim" 2>/dev/null
    wait "$sim" 2>/dev/null
  fi
  if ((installed)) && installed_now; then "${apt[@]}" remove "$package" >/dev/null; fi
  ((${#extras[@]})) && "${apt[@]}" remove "${extras[@]}" >/dev/null
  ((created_user)) && "${sudo[@]}" userdel --remove "$user" 2>/dev/null
  rm -rf "$tmp"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- The package -------------------------------------------------------------

# The package asks the simulator at an address fixed when it is built: the
# simulator takes a free port first and holds it until the end.
step "Building the simulator in $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMW_BUILD_TESTS=OFF \
  -DMW_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target exchange-sim

step "Simulator on a free loopback port, with a feed that has no sections"
"$build/tools/exchange-sim/exchange-sim" --port 0 --port-file "$tmp/port" \
  --fault feed=no-sections >"$tmp/exchange-sim.log" 2>&1 &
sim=$!
for _ in $(seq 100); do
  [[ -s $tmp/port ]] && break
  kill -0 "$sim" 2>/dev/null || break
  sleep 0.1
done
port=$(cat "$tmp/port" 2>/dev/null || true)
[[ $port =~ ^[0-9]+$ ]] || fail "the simulator did not start"
config_url=http://127.0.0.1:$port/quellam/mwconfig.xml
echo "listening on 127.0.0.1:$port"

step "Building the package in $build for $config_url"
cmake -S . -B "$build" -DMW_CONFIG_URL="$config_url" >/dev/null
cmake --build "$build" -j"$(nproc)"
[[ $(sed -n 's/^MW_CONFIG_URL:STRING=//p' "$build/CMakeCache.txt") == "$config_url" ]] ||
  fail "$build is not configured for $config_url"

rm -f "$build/${package}"_*.deb
(cd "$build" && cpack -G DEB)
debs=("$build/${package}"_*.deb)
[[ -f ${debs[0]} ]] || fail "cpack made no package"
deb=$tmp/$(basename "${debs[0]}")
cp "${debs[0]}" "$deb"

step "dpkg-deb -I $(basename "$deb")"
dpkg-deb -I "$deb"
step "dpkg-deb -c $(basename "$deb")"
dpkg-deb -c "$deb"

# Qt finds its platform and SVG plugins at run time; whatever package holds
# them here must be a dependency. Development packages never are.
depends=$(dpkg-deb -f "$deb" Depends)
depend_names=$(sed 's/([^)]*)//g; s/[,|]/\n/g' <<<"$depends" | tr -d ' ')
plugins=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/qt6/plugins
for plugin in platforms/libqxcb.so imageformats/libqsvg.so iconengines/libqsvgicon.so; do
  owner=$(dpkg-query --search "$plugins/$plugin" | cut -d: -f1)
  grep -qxF "$owner" <<<"$depend_names" || fail "Depends lacks $owner, which holds $plugin"
done
grep -q -- '-dev$' <<<"$depend_names" && fail "Depends names a development package: $depends"

# --- Installing ----------------------------------------------------------------

installed_now && fail "$package is installed already; this test leaves such a machine alone"
# Whatever else apt-get would install is removed again at the end.
mapfile -t would < <(apt-get install -s --no-install-recommends "$deb" 2>/dev/null |
  awk '/^Inst /{print $2}')
for p in "${would[@]}"; do [[ $p == "$package" ]] || extras+=("$p"); done
((${#extras[@]})) && echo "apt-get also installs, for this test only: ${extras[*]}"

step "apt-get install $(basename "$deb")"
installed=1
"${apt[@]}" install --no-install-recommends "$deb" >/dev/null
installed_now || fail "$package is not installed after apt-get install"

step "dpkg -L $package"
dpkg -L "$package" | tee "$tmp/listed"
mapfile -t files < <(while read -r f; do
  if [[ -f $f && ! -L $f ]]; then echo "$f"; fi
done <"$tmp/listed" | sort)
expected=("/usr/bin/$package" "/usr/share/applications/$package.desktop"
  "/usr/share/doc/$package/README.md" "/usr/share/icons/hicolor/scalable/apps/$package.svg")
for size in "${icon_sizes[@]}"; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$package.png")
done
diff <(printf '%s\n' "${expected[@]}" | sort) <(printf '%s\n' "${files[@]}") ||
  fail "the installed files are not the expected ones"

[[ -x /usr/bin/$package ]] || fail "/usr/bin/$package is not executable"
desktop-file-validate "/usr/share/applications/$package.desktop" ||
  fail "the desktop entry is not valid"
grep -qx "Icon=$package" "/usr/share/applications/$package.desktop" ||
  fail "the desktop entry names another icon"
cmp -s README.md "/usr/share/doc/$package/README.md" || fail "the installed README differs"
for size in "${icon_sizes[@]}"; do
  png=/usr/share/icons/hicolor/${size}x${size}/apps/$package.png
  [[ $(identify -format '%m %wx%h' "$png") == "PNG ${size}x${size}" ]] ||
    fail "$png is not a ${size}x${size} PNG"
  # The brand mark covers most of its square; a failed render is transparent.
  covered=$(convert "$png" -alpha extract -format '%[fx:mean>0.5]' info:)
  [[ $covered == 1 ]] || fail "$png is mostly transparent"
done

# --- Running the installed gadget ------------------------------------------------

# The gadget writes its log next to itself when it may; an unprivileged user
# may not write to /usr/bin, so the log goes to that user's data folder.
if (($(id -u) == 0)); then
  user=mw-pkgtest-$$
  id "$user" >/dev/null 2>&1 && fail "a user $user exists already"
  created_user=1
  useradd --create-home --user-group --shell /usr/sbin/nologin "$user"
  home=$(getent passwd "$user" | cut -d: -f6)
  data=$home/.local/share/$package
  as_user=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --init-groups --)
  user_env=(HOME="$home" USER="$user" LOGNAME="$user")
else
  user=$(id -un)
  home=$HOME
  # The user's own data folder stays untouched: XDG_DATA_HOME names the
  # per-user data folder for this run.
  data=$tmp/data/$package
  as_user=()
  user_env=(HOME="$home" USER="$user" LOGNAME="$user" XDG_DATA_HOME="$tmp/data"
    XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache")
fi
# The single-instance lock and socket, and whatever else wants a runtime or
# temporary folder, go to a folder of this run.
run=$tmp/run
mkdir -m 700 "$run"
if ((created_user)); then chown "$user:" "$run"; fi

kill -0 "$sim" 2>/dev/null || fail "the simulator has ended"
step "Starting a desktop"
display=$(scripts/desktop-session.sh start --owner $$) || fail "the desktop did not start"
echo "on $display"

step "Starting /usr/bin/$package as $user on $display"
(cd "$run" && exec env -i "${user_env[@]}" PATH=/usr/bin:/bin DISPLAY="$display" TMPDIR="$run" \
  XDG_RUNTIME_DIR="$run" "${as_user[@]}" "/usr/bin/$package") >"$tmp/gadget.log" 2>&1 &
gadget=$!

window=""
for _ in $(seq 300); do
  window=$(DISPLAY=$display xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1) &&
    [[ -n $window ]] && break
  kill -0 "$gadget" 2>/dev/null || fail "the gadget ended before its window appeared"
  sleep 0.1
done
[[ -n $window ]] || fail "no window titled \"$title\" appeared"
DISPLAY=$display xwininfo -id "$window" | grep -E 'Absolute|Width|Height|Map State'
[[ $(DISPLAY=$display xdotool getwindowpid "$window") == "$gadget" ]] ||
  fail "the window belongs to another process"
[[ $(readlink "/proc/$gadget/exe") == /usr/bin/$package ]] ||
  fail "the process is not the installed program"
[[ $(stat -c %U "/proc/$gadget") == "$user" ]] || fail "the gadget does not run as $user"

step "Waiting for the log in $data"
log=""
for _ in $(seq 300); do
  log=$(compgen -G "$data/AppLog_*.log" | head -n 1) && [[ -n $log ]] &&
    grep -q ' : GetZeloraUrlData : ' "$log" && break
  kill -0 "$gadget" 2>/dev/null || fail "the gadget ended before it wrote its log"
  sleep 0.1
done
[[ -n $log ]] || fail "no log appeared in $data"
cat "$log"
grep -q ' : GetZeloraUrlData : ' "$log" || fail "the log has no line of the failed feed"
[[ $(stat -c %U "$log") == "$user" ]] || fail "the log does not belong to $user"
compgen -G "/usr/bin/AppLog_*.log" >/dev/null && fail "a log was written next to the program"

step "Ending the gadget"
kill -TERM "$gadget"
for _ in $(seq 100); do kill -0 "$gadget" 2>/dev/null || break; sleep 0.1; done
kill -0 "$gadget" 2>/dev/null && fail "the gadget did not end on SIGTERM"
wait "$gadget" || fail "the gadget ended with status $?"
gadget=""
scripts/desktop-session.sh stop "$display"
display=""

# --- Removing ------------------------------------------------------------------------

step "apt-get remove $package"
"${apt[@]}" remove "$package" >/dev/null
installed=0
installed_now && fail "$package is still installed"
for f in "${files[@]}"; do
  if [[ -e $f ]]; then fail "$f is still there after the removal"; fi
done
if ((${#extras[@]})); then
  "${apt[@]}" remove "${extras[@]}" >/dev/null
  extras=()
fi
if ((created_user)); then
  userdel --remove "$user" 2>/dev/null || true
  created_user=0
  id "$user" >/dev/null 2>&1 && fail "the user $user is still there"
  [[ -e $home ]] && fail "$home is still there"
fi

echo "package-test: passed in $((SECONDS - started)) s"
