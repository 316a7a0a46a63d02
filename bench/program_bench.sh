#!/usr/bin/env bash
# Whole-program benchmark of the native build on a private virtual display (Xvfb), with public
# tools only (/usr/bin/time -v, /proc). For Mesa's software rasteriser held to one thread
# (LP_NUM_THREADS=0) and with its default threads, it reports: the time from launch to the first
# frame on screen, the CPU used per second of steady running, the frame rate, and peak memory.
#
# Frames are counted through the platform stand-in's own diagnostics: with
# QUORVEL_PLATFORM_FRAME_LOG set, Present appends the wall-clock time of every frame it has shown
# to that file. The program itself reads nothing.
#
# Usage: bench/program_bench.sh [program] [seconds of steady running]   (defaults: the release
# build, 10 s). Build first: cmake --preset release && cmake --build --preset release
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/release/app/quorvel}
steady=${2:-10}
launches=5 # launches per setting for the time to the first frame
[ -x "$program" ] || { echo "no program at $program: build the release preset first" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing (bash scripts/deps.sh native)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian's time package)" >&2; exit 1; }

work=$(mktemp -d)
xvfb=""
running=""
cleanup() {
  [ -n "$running" ] && kill "$running" 2>/dev/null && wait "$running" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A private display: Xvfb picks a free number itself and writes it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 300); do grep -q . "$work/display" 2>/dev/null && break; sleep 0.05; done
display=":$(head -n1 "$work/display")"
[ "$display" != ":" ] || { echo "Xvfb did not start" >&2; exit 1; }

now_ns() { date +%s%N; }
ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; } # user + system time of the process

# Starts the program under /usr/bin/time with the given LP_NUM_THREADS ("" = Mesa's default);
# sets running (the time process), launched (wall clock in ns) and frames (its frame log).
start() {
  frames="$work/frames.$RANDOM"
  : >"$frames"
  local threads=()
  [ -n "$1" ] && threads=(LP_NUM_THREADS="$1")
  launched=$(now_ns)
  env -u LP_NUM_THREADS "${threads[@]}" DISPLAY="$display" QUORVEL_PLATFORM_FRAME_LOG="$frames" \
    /usr/bin/time -v -o "$work/time" "$program" &
  running=$!
}

# Waits (bounded) for the first frame; prints the milliseconds since launch.
first_frame_ms() {
  for _ in $(seq 3000); do
    if [ -s "$frames" ]; then
      echo $((($(head -n1 "$frames") - launched) / 1000000))
      return
    fi
    sleep 0.01
  done
  echo "no frame within 30 s" >&2
  exit 1
}

stop() {
  pkill -TERM -P "$running" 2>/dev/null || true # the program, child of time
  wait "$running" 2>/dev/null || true
  running=""
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

report() {
  local label=$1 threads=$2
  local latencies=()
  for _ in $(seq "$launches"); do
    start "$threads"
    latencies+=("$(first_frame_ms)")
    stop
  done

  start "$threads"
  first_frame_ms >/dev/null
  local pid
  pid=$(pgrep -P "$running")
  sleep 2 # past start-up
  local t0 c0 t1 c1
  t0=$(now_ns)
  c0=$(cpu_ticks "$pid")
  sleep "$steady"
  t1=$(now_ns)
  c1=$(cpu_ticks "$pid")
  local shown
  shown=$(awk -v a="$t0" -v b="$t1" '$1 >= a && $1 < b' "$frames" | wc -l)
  stop
  local peak
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")

  awk -v label="$label" -v lat="$(printf '%s\n' "${latencies[@]}" | median)" \
      -v all="${latencies[*]}" -v ticks=$((c1 - c0)) -v hz="$ticks_per_second" \
      -v ns=$((t1 - t0)) -v frames="$shown" -v peak="$peak" 'BEGIN {
    seconds = ns / 1e9
    printf "%s\n", label
    printf "  launch to first frame: %d ms (median of %d launches: %s ms)\n", lat, split(all, x, " "), all
    printf "  CPU, steady running:   %.1f%% of one core (%.3f s over %.1f s)\n", 100 * ticks / hz / seconds, ticks / hz, seconds
    printf "  frame rate:            %.2f frames per second (%d frames)\n", frames / seconds, frames
    printf "  peak memory:           %.1f MiB resident\n", peak / 1024
  }'
}

echo "Program: $program on Xvfb $display (1280x1024x24), window 640x480; $(nproc) cores"
echo "Refresh: Xvfb reports no rate, so the stand-in paces presentation at 60 Hz"
echo
report "Mesa llvmpipe on one thread (LP_NUM_THREADS=0):" 0
echo
report "Mesa llvmpipe with its default threads (LP_NUM_THREADS unset):" ""
