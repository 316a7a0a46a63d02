#!/usr/bin/env bash
# Whole-program benchmark of the native build on a private virtual display (Xvfb), against three
# references measured side by side in the same run on the same display:
#   - the bare loop: an SDL2 + EGL program that clears a 640x480 window and swaps, paced to 60 Hz
#     by sleeping (bench/bare_egl_loop.cpp), the least a program drawing like this one does;
#   - the bare loop drawing the program's triangle too (immediate mode), which shows what
#     drawing anything costs in Mesa (its shader compiler's code and data) beyond a clear;
#   - the floor: a ready 640x480 image put on a window through MIT-SHM at 60 Hz
#     (bench/shm_loop.cpp), what showing a frame costs the display at all.
# For Mesa's software rasteriser held to one thread (LP_NUM_THREADS=0) and in Mesa's default
# environment (LP_NUM_THREADS unset), it reports the time from launch to the first frame of the
# program and of the bare loop (median of interleaved launches); for the program and each
# reference, the CPU of the program plus the X server in steady running (the server does the
# work the program hands it), the frame rate and peak memory; then the ratios of the program to
# the bare loop, and to the bare loop drawing the triangle.
#
# Frames are counted through the frame log: with QUORVEL_PLATFORM_FRAME_LOG set, the program's
# stand-in (and each reference) appends the wall-clock time of every frame it has shown.
# Other variables in the environment (QUORVEL_PLATFORM_PRESENT, for one) reach the program.
#
# Usage: bench/program_bench.sh [program] [seconds of steady running] [launches]
# (defaults: the release build, 10 s, 10). Build first: cmake --workflow --preset release
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/release/app/quorvel}
steady=${2:-10}
launches=${3:-10}
bench_dir=$(dirname "$program")/../bench
bare=$bench_dir/quorvel_bare_egl_loop
floor=$bench_dir/quorvel_shm_loop
for p in "$program" "$bare" "$floor"; do
  [ -x "$p" ] || { echo "no program at $p: build the release preset first" >&2; exit 1; }
done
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
# Nanoseconds the process's threads have run (summed over its live threads; %.0f, as mawk's %d
# stops at 2^31).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f", s}'; }

# Starts a program (with its arguments) under /usr/bin/time with the given LP_NUM_THREADS ("" =
# Mesa's default); sets running (the time process), launched (wall clock in ns) and frames (its
# frame log).
start() {
  local threads=$1
  shift
  frames="$work/frames.$RANDOM"
  : >"$frames"
  local setting=()
  [ -n "$threads" ] && setting=(LP_NUM_THREADS="$threads")
  launched=$(now_ns)
  env -u LP_NUM_THREADS "${setting[@]}" DISPLAY="$display" QUORVEL_PLATFORM_FRAME_LOG="$frames" \
    /usr/bin/time -v -o "$work/time" "$@" >/dev/null 2>"$work/stderr" &
  running=$!
}

# Waits (bounded) for the first frame; prints the milliseconds since launch.
first_frame_ms() {
  for _ in $(seq 3000); do
    if [ -s "$frames" ]; then
      echo $((($(head -n1 "$frames") - launched) / 1000000))
      return
    fi
    sleep 0.005
  done
  echo "no frame within 15 s; standard error:" >&2
  cat "$work/stderr" >&2
  exit 1
}

stop() {
  pkill -TERM -P "$running" 2>/dev/null || true # the program, child of time
  wait "$running" 2>/dev/null || true
  running=""
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# Steady running of one program: prints "cpu% fps peakMiB".
steady_run() {
  local threads=$1
  shift
  start "$threads" "$@"
  first_frame_ms >/dev/null
  local pid
  pid=$(pgrep -P "$running")
  sleep 2 # past start-up
  local t0 c0 x0 t1 c1 x1
  t0=$(now_ns)
  c0=$(cpu_ns "$pid")
  x0=$(cpu_ns "$xvfb")
  sleep "$steady"
  t1=$(now_ns)
  c1=$(cpu_ns "$pid")
  x1=$(cpu_ns "$xvfb")
  local shown
  shown=$(awk -v a="$t0" -v b="$t1" '$1 >= a && $1 < b' "$frames" | wc -l)
  stop
  local peak
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
  awk -v p=$((c1 - c0)) -v x=$((x1 - x0)) -v ns=$((t1 - t0)) -v f="$shown" -v peak="$peak" \
    'BEGIN { printf "%.2f %.2f %.2f %.1f\n", 100 * (p + x) / ns, 100 * x / ns, f * 1e9 / ns, peak / 1024 }'
}

report() {
  local label=$1 threads=$2
  local ours=() theirs=()
  for _ in $(seq "$launches"); do # interleaved, so that both meet the same machine
    start "$threads" "$program"; ours+=("$(first_frame_ms)"); stop
    start "$threads" "$bare"; theirs+=("$(first_frame_ms)"); stop
  done
  local ours_first bare_first
  ours_first=$(printf '%s\n' "${ours[@]}" | median)
  bare_first=$(printf '%s\n' "${theirs[@]}" | median)
  read -r ours_cpu ours_x ours_fps ours_rss <<<"$(steady_run "$threads" "$program")"
  read -r bare_cpu bare_x bare_fps bare_rss <<<"$(steady_run "$threads" "$bare")"
  read -r tri_cpu tri_x tri_fps tri_rss <<<"$(steady_run "$threads" "$bare" triangle)"
  read -r floor_cpu floor_x floor_fps floor_rss <<<"$(steady_run "$threads" "$floor")"

  echo "$label"
  printf '  %-10s %12s %22s %8s %10s\n' "" "first frame" "CPU: program+X (X)" "fps" "peak RSS"
  printf '  %-10s %9d ms %14.2f%% (%4.2f%%) %8.2f %6.1f MiB\n' quorvel "$ours_first" "$ours_cpu" \
    "$ours_x" "$ours_fps" "$ours_rss"
  printf '  %-10s %9d ms %14.2f%% (%4.2f%%) %8.2f %6.1f MiB\n' "bare loop" "$bare_first" \
    "$bare_cpu" "$bare_x" "$bare_fps" "$bare_rss"
  printf '  %-10s %12s %14.2f%% (%4.2f%%) %8.2f %6.1f MiB\n' "+ triangle" "" "$tri_cpu" "$tri_x" \
    "$tri_fps" "$tri_rss"
  printf '  %-10s %12s %14.2f%% (%4.2f%%) %8.2f %6.1f MiB\n' floor "" "$floor_cpu" "$floor_x" \
    "$floor_fps" "$floor_rss"
  awk -v oc="$ours_cpu" -v bc="$bare_cpu" -v of="$ours_first" -v bf="$bare_first" \
    -v orss="$ours_rss" -v brss="$bare_rss" -v fps="$ours_fps" 'BEGIN {
    printf "  quorvel / bare loop: CPU %.2fx (target <= 0.5), first frame %.2fx (<= 1.0), peak RSS %.2fx (<= 1.0); %.1f fps (60 +- 3)\n",
      oc / bc, of / bf, orss / brss, fps
  }'
  awk -v orss="$ours_rss" -v trss="$tri_rss" -v oc="$ours_cpu" -v tc="$tri_cpu" 'BEGIN {
    printf "  quorvel / bare loop with the triangle: CPU %.2fx, peak RSS %.2fx\n", oc / tc, orss / trss
  }'
  echo "  launches (ms), quorvel: ${ours[*]}; bare loop: ${theirs[*]}"
}

echo "Program: $program on Xvfb $display (1280x1024x24), window 640x480; $(nproc) cores;" \
  "$steady s steady, $launches interleaved launches"
echo
report "Mesa llvmpipe on one thread (LP_NUM_THREADS=0):" 0
echo
report "Mesa's default environment (LP_NUM_THREADS unset):" ""
