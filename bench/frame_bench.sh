#!/usr/bin/env bash
# Per-frame benchmark of the native build on a private virtual display (Xvfb): where a frame's
# processor time goes, in the program and in the X server, for the changing scene
# (bench/changing_scene.cpp, whose every frame takes the whole way: drawn, read back, put), the
# GLX loop drawing the same triangle and clearing only (bench/bare_loop.cpp), and the program
# itself (an unchanged scene), on each way of presenting that QUORVEL_BENCH_PRESENT lists
# (default: "default gl", the stand-in's own choice and buffer swaps).
#
# Each program runs with the tracer preloaded (bench/trace_calls.cpp), which sums the time of
# each call it stands between over a stretch of frames past start-up, in processor time; the X
# server's processor time is read over the same stretch. Rows, in microseconds a frame (medians
# over the rounds):
#   - clear and draw: the driver's clears and draws (glClear, glClearTexImage, glDrawArrays,
#     glBegin/glEnd);
#   - read back: the frame read out of OpenGL (glReadPixels, glBlitFramebuffer);
#   - swap: the driver's buffer swap, less the put inside it (the loops', and the stand-in's on
#     the swap path);
#   - put: the X requests that carry the image (XShmPutImage, XPutImage);
#   - events: the event pump (SDL_PollEvent, SDL_PumpEvents, SDL_PeepEvents);
#   - the rest: the process's processor time less all of the above (the program, the stand-in,
#     the pacer, other X calls, and what the tracer itself adds, under 1 us a call);
#   - program, X server, both: processor time; both is what the targets are stated in;
#   - blocked in calls, asleep: wall time in the traced calls that took no processor time
#     (waiting for the X server, mostly), and in the pacer's sleep.
#
# With QUORVEL_BENCH_REFERENCE naming the release build folder of another tree, that tree's
# changing scene and program are measured beside ours, in the same rounds.
#
# Usage: bench/frame_bench.sh [program] [seconds summed] [rounds] (defaults: the release build,
# 5, 3). Build first: cmake --workflow --preset release
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/release/app/quorvel}
seconds=${2:-5}
rounds=${3:-3}
bench_dir=$(dirname "$program")/../bench
changing=$bench_dir/quorvel_changing_scene
glx=$bench_dir/quorvel_bare_glx_loop
tracer=$(realpath -e "$bench_dir/libquorvel_bench_trace.so" 2>/dev/null || true)
for p in "$program" "$changing" "$glx"; do
  [ -x "$p" ] || { echo "no program at $p: build the release preset first" >&2; exit 1; }
done
[ -n "$tracer" ] || { echo "no tracer in $bench_dir: build the release preset first" >&2; exit 1; }
reference=${QUORVEL_BENCH_REFERENCE:-}
for p in ${reference:+"$reference/app/quorvel" "$reference/bench/quorvel_changing_scene"}; do
  [ -x "$p" ] || { echo "no reference program at $p" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is missing (bash scripts/deps.sh native)" >&2; exit 1; }
frames=$((seconds * 60))

work=$(mktemp -d)
xvfb="" running=""
cleanup() {
  [ -n "$running" ] && kill "$running" 2>/dev/null && wait "$running" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 300); do grep -q . "$work/display" 2>/dev/null && break; sleep 0.05; done
display=":$(head -n1 "$work/display")"
[ "$display" != ":" ] || { echo "Xvfb did not start" >&2; exit 1; }

now_ns() { date +%s%N; }
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f", s}'; }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# One run of a program (with its environment and arguments) with the tracer summing frames:
# appends a line of the rows' values (us a frame) to $work/row.<index>.
measure() {
  local index=$1 setting=$2
  shift 2
  local log=$work/frames trace=$work/trace
  : >"$log"
  : >"$trace"
  # shellcheck disable=SC2086 # the setting's words
  env -u LP_NUM_THREADS LP_NUM_THREADS=0 $setting DISPLAY="$display" \
    QUORVEL_PLATFORM_FRAME_LOG="$log" LD_PRELOAD="$tracer" QUORVEL_BENCH_TRACE="$trace" \
    QUORVEL_BENCH_TRACE_FRAMES="$frames" "$@" >/dev/null 2>"$work/stderr" &
  running=$!
  # The sums start at the 120th frame: the X server is read from there to their end.
  local i
  for i in $(seq 1000); do
    [ "$(wc -l <"$log")" -ge 120 ] && break
    sleep 0.01
  done
  local x0 t0 x1 t1
  x0=$(cpu_ns "$xvfb") t0=$(now_ns)
  for i in $(seq $((seconds * 100 + 1000))); do
    grep -q '^frames ' "$trace" && break
    sleep 0.01
  done
  x1=$(cpu_ns "$xvfb") t1=$(now_ns)
  kill "$running" 2>/dev/null || true
  wait "$running" 2>/dev/null || true
  running=""
  if ! grep -q '^frames ' "$trace"; then
    echo "$*: no sums from the tracer; standard error:" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  local shown
  shown=$(awk -v a="$t0" -v b="$t1" '$1 >= a && $1 < b' "$log" | wc -l)
  awk -v x=$((x1 - x0)) -v shown="$shown" '
    $1 == "frames" { n = $2; cpu = $4; next }
    $1 == "sleep" { asleep += $3; next }
    { blocked += $3 - $4 }
    $1 ~ /^(glClear|glClearTexImage|glDrawArrays|glBegin|glEnd)$/ { draw += $4; next }
    $1 ~ /^(glReadPixels|glBlitFramebuffer|glFinish)$/ { read += $4; next }
    $1 == "SDL_GL_SwapWindow" { swap += $4; next }
    $1 ~ /^(XShmPutImage|XPutImage)$/ { put += $4; next }
    $1 ~ /^SDL_(PollEvent|PumpEvents|PeepEvents)$/ { events += $4; next }
    END {
      us = 1e-3 / n
      rest = cpu - draw - read - swap - put - events
      server = shown > 0 ? x / shown * 1e-3 : 0
      printf "%.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f\n", draw * us, read * us,
        swap * us, put * us, events * us, rest * us, cpu * us, server, cpu * us + server,
        blocked * us, asleep * us
    }' "$trace" >>"$work/row.$index"
}

# The rows: name, environment, program and arguments.
names=() settings=() commands=()
add() { names+=("$1"); settings+=("$2"); commands+=("$3"); }
for present in ${QUORVEL_BENCH_PRESENT:-default gl}; do
  setting="" suffix=""
  if [ "$present" != default ]; then
    setting="QUORVEL_PLATFORM_PRESENT=$present" suffix=" ($present)"
  fi
  add "changing$suffix" "$setting" "$changing"
  add "unchanged$suffix" "$setting" "$program"
  if [ -n "$reference" ]; then
    add "before$suffix" "$setting" "$reference/bench/quorvel_changing_scene"
    add "unch. before$suffix" "$setting" "$reference/app/quorvel"
  fi
done
add "+ triangle" "" "$glx triangle"
add "GLX loop" "" "$glx"

for _ in $(seq "$rounds"); do # interleaved, so that all meet the same machine
  for i in "${!names[@]}"; do
    # shellcheck disable=SC2086 # the command's words
    measure "$i" "${settings[$i]}" ${commands[$i]}
  done
done

echo "Frames: $program on Xvfb $display (1280x1024x24), window 640x480; $(nproc) cores;" \
  "$frames frames summed a run, $rounds rounds; Mesa llvmpipe with LP_NUM_THREADS=0" \
  "${reference:+; before: $reference}"
echo
labels=("clear and draw" "read back" "swap" "put" "events" "the rest" "program CPU"
  "X server CPU" "program + X" "blocked in calls" "asleep")
printf '  %-20s' "us a frame"
for name in "${names[@]}"; do printf ' %12s' "$name"; done
echo
declare -A both
for column in "${!labels[@]}"; do
  printf '  %-20s' "${labels[$column]}"
  for i in "${!names[@]}"; do
    value=$(awk -v c=$((column + 1)) '{print $c}' "$work/row.$i" | median)
    [ "$column" = 8 ] && both[${names[$i]}]=$value
    printf ' %12.1f' "$value"
  done
  echo
done
echo
for name in "${names[@]}"; do
  case $name in
  changing* | before*)
    awk -v c="${both[$name]}" -v t="${both[+ triangle]}" -v g="${both[GLX loop]}" -v n="$name" \
      'BEGIN { printf "%s: %.2fx the GLX loop with the triangle (target <= 0.8), %.2fx it clearing only\n", n, c / t, c / g }'
    ;;
  esac
done
