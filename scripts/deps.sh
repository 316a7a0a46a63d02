#!/usr/bin/env bash
# Installs the Debian 12 packages a build needs. Usage: scripts/deps.sh native|test
# "native" is what the run command needs: build the Linux program and its headless runner, and
# start it in a window or on a virtual display. "test" adds GoogleTest, Google Benchmark and
# GLM, the packaging tools and checkers (dpkg-dev, debhelper and mmdebstrap for the Debian
# source package's build in a clean root, lintian, devscripts' hardening-check,
# desktop-file-utils, appstream, the NSIS installer compiler), Clang (the second compiler the
# tests build with), mpmath (the math library's coefficient fit and its 400-bit checks), the
# desktops the end-to-end checks run the program on (window managers, a compositing manager,
# xset for the screen saver, Xorg's dummy driver for a display mode of another refresh rate),
# the headless Wayland compositors the Wayland checks run it on with their tools (sway with
# Xwayland, weston, grim for screenshots, wtype for keys, jq to read sway's window tree), the
# Windows cross toolchain and Wine that the full test run uses.
set -euo pipefail

want=${1:-test}
native=(build-essential cmake ninja-build pkg-config
        libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libglx-mesa0 libegl1
        libx11-dev libxext-dev libx11-xcb-dev libxcb-shm0-dev libxtst-dev libpng-dev
        libwayland-dev libdecor-0-plugin-1-cairo
        xvfb x11-utils xfonts-base)
tests=(libgtest-dev libgmock-dev googletest libbenchmark-dev libglm-dev
       xauth time file dpkg-dev desktop-file-utils clang clang-format python3-mpmath
       lintian appstream nsis debhelper mmdebstrap devscripts
       openbox fluxbox evilwm xcompmgr x11-xserver-utils xserver-xorg-core
       xserver-xorg-video-dummy libxss-dev sway xwayland weston grim wtype jq)
windows=(g++-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686
         wine wine32:i386 libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386)

pkgs=("${native[@]}")
if [ "$want" = test ]; then
  pkgs+=("${tests[@]}" "${windows[@]}")
elif [ "$want" != native ]; then
  echo "usage: $0 native|test" >&2
  exit 2
fi

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

export DEBIAN_FRONTEND=noninteractive
if [ "$want" = test ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
# Wait for another apt or dpkg run (an unattended upgrade) to finish rather than fail at once.
apt-get -o DPkg::Lock::Timeout=600 update -q
apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
