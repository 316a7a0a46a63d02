#!/usr/bin/env bash
# Installs what the program needs, builds it (the `run` preset: the program and its headless
# runner, no tests or benchmarks) and starts it: in a window on the display when there is one;
# otherwise on a virtual display, where a screenshot of the window is saved and Escape is sent,
# and the exit code is reported.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh native
cmake --preset run
cmake --build --preset run

program=build/run/app/quorvel
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "Starting $program on $DISPLAY: press Escape or close the window to end it."
  status=0
  "$program" || status=$?
  echo "The program exited with code $status."
  exit "$status"
fi
exec build/run/tools/quorvel_headless_run "$program" build/run/quorvel-screenshot.png
