#!/usr/bin/env bash
# Start-up benchmark of the native build on a private virtual display (Xvfb): the time from
# launch to the first frame of the program, against the bare GLX loop (bench/bare_loop.cpp),
# median of interleaved launches, and where that time goes, step by step.
#
# Each program is launched in turn, so that all meet the same machine: once as it is, for the
# figures the target is stated in, and once with the tracer preloaded (bench/trace_calls.cpp),
# which records when each step of the start began and ended. The breakdown gives, as medians
# over the traced launches, in milliseconds:
#   - process start: launch to the loader's end (exec, mapping and relocating the libraries),
#     then to main (the libraries' and the program's initialisers);
#   - SDL and X: SDL's start-up with its X connections, and the X connections of our own;
#   - EGL and driver load: loading the OpenGL libraries and the driver (dlopen), and EGL's
#     display and configuration;
#   - window: making the window and showing it;
#   - context: making the OpenGL context current;
#   - first draw: the first frame's clears, draws and reads in the driver (its shader
#     compilation among them);
#   - first put: from the first put or swap to the first frame's stamp;
#   - the rest: what is left between the steps (the program's and the stand-in's own work,
#     lookups of GL entry points, X requests not named above).
# With QUORVEL_BENCH_REFERENCE naming the release build folder of another tree, that tree's
# program is launched beside ours in the same rounds.
#
# Usage: bench/startup_bench.sh [program] [launches] (defaults: the release build, 20).
# Build first: cmake --workflow --preset release
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/release/app/quorvel}
launches=${2:-20}
bench_dir=$(dirname "$program")/../bench
glx=$bench_dir/quorvel_bare_glx_loop
tracer=$(realpath -e "$bench_dir/libquorvel_bench_trace.so" 2>/dev/null || true)
for p in "$program" "$glx"; do
  [ -x "$p" ] || { echo "no program at $p: build the release preset first" >&2; exit 1; }
done
[ -n "$tracer" ] || { echo "no tracer in $bench_dir: build the release preset first" >&2; exit 1; }
reference=${QUORVEL_BENCH_REFERENCE:-}
if [ -n "$reference" ]; then
  [ -x "$reference/app/quorvel" ] || { echo "no reference program in $reference" >&2; exit 1; }
fi
command -v Xvfb >/dev/null || { echo "Xvfb is missing (bash scripts/deps.sh native)" >&2; exit 1; }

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
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# One launch of a program (with its arguments), traced when the first argument is "traced":
# waits (bounded) for its first frame, stops it, and appends the milliseconds from launch to
# that frame to $work/first.<name>; a traced launch appends its steps to $work/steps.<name>.
launch() {
  local traced=$1 name=$2
  shift 2
  local frames=$work/frames trace=$work/trace
  : >"$frames"
  : >"$trace"
  local preload=()
  [ "$traced" = traced ] && preload=(LD_PRELOAD="$tracer" QUORVEL_BENCH_TRACE="$trace")
  local launched
  launched=$(now_ns)
  env DISPLAY="$display" QUORVEL_PLATFORM_FRAME_LOG="$frames" "${preload[@]}" "$@" \
    >/dev/null 2>"$work/stderr" &
  running=$!
  local i
  for i in $(seq 3000); do
    [ -s "$frames" ] && break
    sleep 0.005
  done
  if [ "$i" = 3000 ]; then
    echo "$name: no frame within 15 s; standard error:" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  kill "$running" 2>/dev/null || true
  wait "$running" 2>/dev/null || true
  running=""
  local first
  first=$(head -n1 "$frames")
  if [ "$traced" = traced ]; then
    steps "$launched" "$first" <"$trace" >>"$work/steps.$name"
  else
    echo $(((first - launched) / 1000000)) >>"$work/first.$name"
  fi
}

# The steps of one traced launch, from its trace (lines "name start end self") and the launch
# and first-frame stamps: one line of the step times in milliseconds, in the order of the table.
steps() {
  awk -v launched="$1" -v first="$2" '
    $2 > first { next }
    $1 == "loaded" { loaded = $2; next }
    $1 == "main" { main = $2; next }
    $1 ~ /^(SDL_GL_SwapWindow|XShmPutImage|XPutImage)$/ && (put == "" || $2 < put) { put = $2 }
    { self = $4 }
    $1 ~ /^(SDL_Init|SDL_StopTextInput|XOpenDisplay)$/ { sdl += self; next }
    $1 ~ /^(dlopen|SDL_GL_LoadLibrary$|eglGet|eglInitialize$|eglChooseConfig$|glXQuery|glXChoose|glXGetVisual)/ {
      egl += self; next }
    $1 ~ /^(SDL_CreateWindow|SDL_ShowWindow|eglCreateWindowSurface)$/ { window += self; next }
    $1 ~ /^(SDL_GL_CreateContext|SDL_GL_MakeCurrent|eglCreateContext|eglMakeCurrent|glXCreateContext|glXCreateContextAttribsARB|glXMakeCurrent)$/ {
      context += self; next }
    $1 ~ /^gl/ { draw += self; next }
    END {
      if (put == "") put = first
      ms = 1e-6
      total = first - launched
      loading = loaded - launched
      init = main - loaded
      putting = first - put
      rest = total - loading - init - sdl - egl - window - context - draw - putting
      printf "%.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f\n", loading * ms, init * ms,
        sdl * ms, egl * ms, window * ms, context * ms, draw * ms, putting * ms, rest * ms,
        total * ms
    }'
}

names=(quorvel "GLX loop" "+ triangle")
commands=("$program" "$glx" "$glx triangle")
if [ -n "$reference" ]; then
  names+=(before)
  commands+=("$reference/app/quorvel")
fi
for _ in $(seq "$launches"); do
  for i in "${!names[@]}"; do
    # shellcheck disable=SC2086 # the command's words
    launch plain "${names[$i]}" ${commands[$i]}
    # shellcheck disable=SC2086
    launch traced "${names[$i]}" ${commands[$i]}
  done
done

echo "Start-up: $program on Xvfb $display (1280x1024x24), window 640x480; $(nproc) cores;" \
  "$launches interleaved launches of each${reference:+; before: $reference}"
echo
echo "Launch to first frame (untraced), median and all launches in ms:"
declare -A first
for name in "${names[@]}"; do
  first[$name]=$(median <"$work/first.$name")
  printf '  %-12s %4d   (%s)\n' "$name" "${first[$name]}" "$(tr '\n' ' ' <"$work/first.$name")"
done
echo
echo "Where it goes (traced launches), median of each step in ms:"
labels=("process start: loader" "process start: to main" "SDL and X" "EGL and driver load"
  "window" "context" "first draw" "first put" "the rest" "launch to first frame")
printf '  %-26s' ""
for name in "${names[@]}"; do printf ' %12s' "$name"; done
echo
for column in "${!labels[@]}"; do
  printf '  %-26s' "${labels[$column]}"
  for name in "${names[@]}"; do
    printf ' %12.2f' "$(awk -v c=$((column + 1)) '{print $c}' "$work/steps.$name" | median)"
  done
  echo
done
echo
awk -v o="${first[quorvel]}" -v g="${first[GLX loop]}" -v b="${first[before]:-0}" 'BEGIN {
  printf "first frame: %.2fx the GLX loop (target <= 0.6), %d vs %d ms", o / g, o, g
  if (b > 0) printf "; %.2fx before (%d ms)", o / b, b
  printf "\n" }'
