#!/usr/bin/env bash
# Installs the Debian packages the gadget, its simulator and its tests need.
# Safe to run again: only missing packages are installed.
#
#   install-deps.sh [GROUP...]     with no group: all of them
#
#   build     compilers, CMake, Qt, libcurl, expat, cpp-httplib, zlib: the gadget
#             and the simulator
#   desktop   the throw-away X desktop (scripts/desktop-session.sh), xdotool,
#             ImageMagick for screenshots, and a font
#   demo      build + desktop: what scripts/demo.sh takes
#   package   build + desktop, and what building and checking the Debian
#             package takes
#   bench     build + desktop, Google Benchmark and python3
#   windows   the Windows program and its installer (scripts/build-windows.sh):
#             MinGW-w64, NSIS, Wine, and Qt's SVG support for rendering the
#             artwork on this machine
#   test      everything the tests take: the above, Google Test, clang for
#             the fuzzers, xrandr, and the accessibility bus, pyatspi and gdbus
#             that reach the face and the tray icon as a screen reader and a
#             panel do
set -euo pipefail

# Qt with its SVG support: the gadget on Linux, and the artwork rendered for
# the Windows program.
qt_svg=(qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev)
build=(
  build-essential cmake pkg-config "${qt_svg[@]}"
  libcurl4-openssl-dev libexpat1-dev libcpp-httplib-dev zlib1g-dev
)
desktop=(xvfb xauth x11-utils openbox trayer xdotool imagemagick fonts-dejavu-core)
demo=("${build[@]}" "${desktop[@]}")
package=("${build[@]}" "${desktop[@]}" dpkg-dev file desktop-file-utils)
bench=("${build[@]}" "${desktop[@]}" libbenchmark-dev python3)
windows=(
  build-essential cmake pkg-config "${qt_svg[@]}"
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix nsis wine64
)
test=(
  "${package[@]}" "${bench[@]}" "${windows[@]}"
  clang-format libgtest-dev libgmock-dev
  tinyproxy curl x11-xserver-utils weston qt6-wayland openssl
  clang-14 libclang-rt-14-dev
  at-spi2-core dbus python3-pyatspi libglib2.0-bin
)

(($#)) || set -- test
packages=()
for group in "$@"; do
  case $group in
    build) packages+=("${build[@]}") ;;
    desktop) packages+=("${desktop[@]}") ;;
    demo) packages+=("${demo[@]}") ;;
    package) packages+=("${package[@]}") ;;
    bench) packages+=("${bench[@]}") ;;
    windows) packages+=("${windows[@]}") ;;
    test | all) packages+=("${test[@]}") ;;
    *)
      echo "usage: $0 [build|desktop|demo|package|bench|windows|test]..." >&2
      exit 2
      ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
