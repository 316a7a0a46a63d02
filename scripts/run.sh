#!/usr/bin/env bash
# Installs what the program needs, builds it (the `run` preset: the program and its headless
# runner, no tests or benchmarks) and starts it: in a window on the Wayland compositor or the X
# display when there is one;
# otherwise on a virtual display, where a screenshot of the window is saved and Escape is sent,
# and the exit code is reported.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh native
cmake --preset run
cmake --build --preset run

program=build/run/app/quorvel
# A Wayland session's compositor: WAYLAND_DISPLAY names its socket, in XDG_RUNTIME_DIR unless
# it is a path. The program itself decides whether the compositor can carry its window, and
# takes the X display otherwise.
wayland_socket=${WAYLAND_DISPLAY:-}
if [ -n "$wayland_socket" ] && [ "${wayland_socket#/}" = "$wayland_socket" ]; then
  wayland_socket=${XDG_RUNTIME_DIR:-}/$wayland_socket
fi
if [ -n "${WAYLAND_DISPLAY:-}" ] && [ -S "$wayland_socket" ]; then
  echo "Starting $program on the Wayland compositor $WAYLAND_DISPLAY: press Escape or close the window to end it."
  status=0
  "$program" || status=$?
  echo "The program exited with code $status."
  exit "$status"
fi
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "Starting $program on $DISPLAY: press Escape or close the window to end it."
  status=0
  "$program" || status=$?
  echo "The program exited with code $status."
  exit "$status"
fi
exec build/run/tools/quorvel_headless_run "$program" build/run/quorvel-screenshot.png
