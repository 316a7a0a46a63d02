#!/usr/bin/env bash
# Whole-program benchmark of the native build on private virtual displays (Xvfb), against
# references measured side by side in the same run on the same display:
#   - the unchanged scene: the program itself, which draws the same frame at the display's rate;
#   - the changing scene: bench/changing_scene.cpp, the program's window, device and scene with
#     a clear colour that changes every frame, so that every frame takes the whole way (drawn,
#     read back, put on the window);
#   - the bare GLX loop: an SDL2 + GLX program that clears a 640x480 window and swaps, paced to
#     60 Hz by sleeping (bench/bare_loop.cpp); Mesa's software driver puts its frames through
#     shared memory, as the stand-in does: the fairest peer;
#   - the same loop drawing the program's triangle too (immediate mode): what drawing anything
#     costs in the driver beyond a clear;
#   - the bare EGL loop: the same through EGL, as the stand-in's own contexts are made;
#   - the floor: a ready 640x480 image put on a window through MIT-SHM at 60 Hz
#     (bench/shm_loop.cpp), what showing a frame costs the display at all;
#   - the unchanged scene maximised: the program's window made as large as a 3840x2160 screen
#     (on a second display of that size), its back buffer stretched onto it.
# With QUORVEL_BENCH_REFERENCE naming the release build folder of another tree (the code before
# a change, say), that tree's program and changing scene are measured beside ours, in the same
# rounds.
#
# For each it reports the CPU of the program plus the X server in steady running (the server does
# the work the program hands it), the frame rate and peak memory, as medians over interleaved
# rounds; the time from launch to the first frame (median of interleaved launches); and the
# ratios the targets are stated in. Mesa's software rasteriser runs on one thread
# (LP_NUM_THREADS=0, what the stand-in sets when the user has not); QUORVEL_BENCH_THREADS lists
# the settings to run instead ("unset" for Mesa's default).
#
# Frames are counted through the frame log: with QUORVEL_PLATFORM_FRAME_LOG set, the program's
# stand-in (and each reference) appends the wall-clock time of every frame it has shown.
# Other variables in the environment (QUORVEL_PLATFORM_PRESENT, for one) reach the program.
#
# The unchanged scene is measured on the stand-in's own choice of presenting (images through
# shared memory, on Mesa's software driver) and on buffer swaps (QUORVEL_PLATFORM_PRESENT=gl,
# what a graphics processor's driver gets), each against the floor.
#
# Usage: bench/program_bench.sh [program] [seconds of steady running] [launches] [rounds]
# (defaults: the release build, 10 s, 10, 3). Build first: cmake --workflow --preset release
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/release/app/quorvel}
steady=${2:-10}
launches=${3:-10}
rounds=${4:-3}
bench_dir=$(dirname "$program")/../bench
changing=$bench_dir/quorvel_changing_scene
egl=$bench_dir/quorvel_bare_egl_loop
glx=$bench_dir/quorvel_bare_glx_loop
floor=$bench_dir/quorvel_shm_loop
resize=$bench_dir/quorvel_resize_window
for p in "$program" "$changing" "$egl" "$glx" "$floor" "$resize"; do
  [ -x "$p" ] || { echo "no program at $p: build the release preset first" >&2; exit 1; }
done
reference=${QUORVEL_BENCH_REFERENCE:-}
ref_program="" ref_changing=""
if [ -n "$reference" ]; then
  ref_program=$reference/app/quorvel
  [ -x "$ref_program" ] || { echo "no reference program at $ref_program" >&2; exit 1; }
  if [ -x "$reference/bench/quorvel_changing_scene" ]; then
    ref_changing=$reference/bench/quorvel_changing_scene
  fi
fi
command -v Xvfb >/dev/null || { echo "Xvfb is missing (bash scripts/deps.sh native)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian's time package)" >&2; exit 1; }

work=$(mktemp -d)
servers=()
running=""
cleanup() {
  [ -n "$running" ] && kill "$running" 2>/dev/null && wait "$running" 2>/dev/null
  for server in "${servers[@]}"; do kill "$server" 2>/dev/null && wait "$server" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# A private display of the given size: Xvfb picks a free number itself and writes it once it
# accepts clients. Sets display and xvfb (the server's process).
start_display() {
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
  xvfb=$!
  servers+=("$xvfb")
  for _ in $(seq 300); do grep -q . "$work/display" 2>/dev/null && break; sleep 0.05; done
  display=":$(head -n1 "$work/display")"
  : >"$work/display"
  [ "$display" != ":" ] || { echo "Xvfb did not start" >&2; exit 1; }
}
start_display 1280x1024x24
small_display=$display small_xvfb=$xvfb
start_display 3840x2160x24
large_display=$display large_xvfb=$xvfb

now_ns() { date +%s%N; }
# Nanoseconds the process's threads have run (summed over its live threads; %.0f, as mawk's %d
# stops at 2^31).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f", s}'; }

# Starts a program (with its arguments) on display $display under /usr/bin/time with the given
# LP_NUM_THREADS ("" = Mesa's default); sets running (the time process), launched (wall clock in
# ns) and frames (its frame log).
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

# Steady running of one program on $display with the server $xvfb, after an optional command
# run once its first frame is out (a window made larger, say): prints "cpu% x% fps peakMiB".
steady_run() {
  local threads=$1 prepare=$2
  shift 2
  start "$threads" "$@"
  first_frame_ms >/dev/null
  local pid
  pid=$(pgrep -P "$running")
  if [ -n "$prepare" ]; then DISPLAY="$display" $prepare; fi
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
    'BEGIN { printf "%.3f %.3f %.2f %.1f\n", 100 * (p + x) / ns, 100 * x / ns, f * 1e9 / ns, peak / 1024 }'
}

# The rows: name, display (small or large), preparation, program and arguments.
rows=()
add_row() { rows+=("$1|$2|$3|$4"); }
add_row quorvel small "" "$program"
add_row "quorvel (gl)" small "" "env QUORVEL_PLATFORM_PRESENT=gl $program"
if [ -n "$ref_program" ]; then add_row "quorvel before" small "" "$ref_program"; fi
add_row changing small "" "$changing"
if [ -n "$ref_changing" ]; then add_row "changing before" small "" "$ref_changing"; fi
add_row "GLX loop" small "" "$glx"
add_row "+ triangle" small "" "$glx triangle"
add_row "EGL loop" small "" "$egl"
add_row floor small "" "$floor"
add_row maximised large "$resize Quorvel 3840 2160" "$program"
if [ -n "$ref_program" ]; then
  add_row "max. before" large "$resize Quorvel 3840 2160" "$ref_program"
fi

# Median of the rounds' values of one field (1 cpu, 2 X, 3 fps, 4 RSS) of a row.
field() { awk -v f="$2" '{print $f}' "$work/row.$1" | median; }

report() {
  local label=$1 threads=$2
  local i
  for i in "${!rows[@]}"; do : >"$work/row.$i"; done
  display=$small_display xvfb=$small_xvfb
  local ours=() before=() bare=()
  for _ in $(seq "$launches"); do # interleaved, so that all meet the same machine
    start "$threads" "$program"; ours+=("$(first_frame_ms)"); stop
    if [ -n "$ref_program" ]; then
      start "$threads" "$ref_program"; before+=("$(first_frame_ms)"); stop
    fi
    start "$threads" "$glx"; bare+=("$(first_frame_ms)"); stop
  done
  for _ in $(seq "$rounds"); do
    for i in "${!rows[@]}"; do
      IFS='|' read -r _ where prepare command <<<"${rows[$i]}"
      if [ "$where" = large ]; then
        display=$large_display xvfb=$large_xvfb
      else
        display=$small_display xvfb=$small_xvfb
      fi
      # shellcheck disable=SC2086 # the command's words
      steady_run "$threads" "$prepare" $command >>"$work/row.$i"
    done
  done

  echo "$label"
  printf '  %-16s %22s %8s %10s\n' "" "CPU: program+X (X)" "fps" "peak RSS"
  declare -gA cpu
  for i in "${!rows[@]}"; do
    IFS='|' read -r name _ <<<"${rows[$i]}"
    cpu[$name]=$(field "$i" 1)
    printf '  %-16s %14.2f%% (%4.2f%%) %8.2f %6.1f MiB\n' "$name" "${cpu[$name]}" \
      "$(field "$i" 2)" "$(field "$i" 3)" "$(field "$i" 4)"
    if [ "$name" = quorvel ]; then ours_fps=$(field "$i" 3) ours_rss=$(field "$i" 4); fi
    if [ "$name" = "quorvel (gl)" ]; then swap_fps=$(field "$i" 3); fi
    if [ "$name" = "quorvel before" ]; then before_rss=$(field "$i" 4); fi
  done
  local ours_first before_first bare_first
  ours_first=$(printf '%s\n' "${ours[@]}" | median)
  bare_first=$(printf '%s\n' "${bare[@]}" | median)
  awk -v o="$ours_first" -v g="$bare_first" 'BEGIN {
    printf "  first frame: quorvel %d ms, GLX loop %d ms: %.2fx (target <= 0.6)\n", o, g, o / g }'
  echo "  launches (ms), quorvel: ${ours[*]}; GLX loop: ${bare[*]}"
  awk -v o="${cpu[quorvel]}" -v f="${cpu[floor]}" -v g="${cpu[GLX loop]}" -v e="${cpu[EGL loop]}" \
    -v s="${cpu[quorvel (gl)]}" -v fps="$ours_fps" -v sfps="$swap_fps" 'BEGIN {
    printf "  unchanged scene: %.2fx the floor (target <= 0.3), %.2fx the GLX loop, %.2fx the EGL loop; %.1f fps (57-63)\n",
      o / f, o / g, o / e, fps
    printf "  unchanged scene on buffer swaps: %.2fx the floor (target <= 0.3); %.1f fps (57-63)\n",
      s / f, sfps }'
  awk -v m="${cpu[maximised]}" 'BEGIN {
    printf "  maximised on 3840x2160: %.2f%% of a core (target <= 5)\n", m }'
  awk -v c="${cpu[changing]}" -v g="${cpu[GLX loop]}" -v t="${cpu[+ triangle]}" \
    -v e="${cpu[EGL loop]}" -v f="${cpu[floor]}" 'BEGIN {
    printf "  changing scene: %.2fx the GLX loop with the triangle (target <= 0.8), %.2fx it clearing only, %.2fx the EGL loop, %.2fx the floor\n",
      c / t, c / g, c / e, c / f }'
  if [ -n "$ref_program" ]; then
    before_first=$(printf '%s\n' "${before[@]}" | median)
    echo "  launches (ms), before: ${before[*]}"
    awk -v o="${cpu[quorvel]}" -v b="${cpu[quorvel before]}" -v m="${cpu[maximised]}" \
      -v mb="${cpu[max. before]}" -v c="${cpu[changing]}" -v cb="${cpu[changing before]:-0}" \
      -v of="$ours_first" -v bf="$before_first" -v orss="$ours_rss" -v brss="$before_rss" 'BEGIN {
      printf "  against before: unchanged CPU %.2fx, maximised %.2fx, first frame %.2fx (%d vs %d ms, target <= 1.0), peak RSS %.2fx (<= 1.0)",
        o / b, m / mb, of / bf, of, bf, orss / brss
      if (cb > 0) printf ", changing CPU %.2fx", c / cb
      printf "\n" }'
  fi
}

echo "Program: $program on Xvfb $small_display (1280x1024x24), window 640x480, and on Xvfb" \
  "$large_display (3840x2160x24); $(nproc) cores; $steady s steady, $rounds rounds," \
  "$launches interleaved launches${reference:+; before: $reference}"
for threads in ${QUORVEL_BENCH_THREADS:-0}; do
  [ "$threads" = unset ] && threads=""
  echo
  report "Mesa llvmpipe with LP_NUM_THREADS=${threads:-unset}:" "$threads"
done
