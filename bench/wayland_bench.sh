#!/usr/bin/env bash
# The program on a headless Wayland compositor (sway: headless backend, pixman renderer) against
# the same program on X11, in the same run:
#   - hidden: the window on a workspace the compositor does not show, natively on Wayland and
#     through Xwayland (QUORVEL_PLATFORM_VIDEO=x11) under the same sway. The CPU counted is the
#     program's plus the compositor's (plus Xwayland's for the X11 program), as a share of one
#     core;
#   - visible and unchanged: the window shown, natively on Wayland (program plus compositor),
#     through Xwayland (program, Xwayland and compositor), and on a private Xvfb display
#     (program plus X server), the X11 desktop of the other benchmarks; and the frame rate of
#     each;
#   - changing: bench/changing_scene.cpp (a new frame every time) natively on Wayland, its
#     frames read back into shared-memory buffers (the default on a software driver) against
#     EGL's window-surface swaps (QUORVEL_PLATFORM_PRESENT=gl); program plus compositor.
# Every window floats at the size it asks for (640 x 480), as on a desktop that does not tile.
# Rounds are interleaved; each figure is the median of its rounds. As root, sway runs as the user
# nobody (it refuses root) in a runtime directory of its own.
#
# Usage: bench/wayland_bench.sh [program] [seconds a measurement] [rounds]
# (defaults: the release build, 5 s, 3; the changing scene beside the program's build, in
# bench/). Build first: cmake --workflow --preset release
set -euo pipefail
cd "$(dirname "$0")/.."

program=$(realpath "${1:-build/release/app/quorvel}")
seconds=${2:-5}
rounds=${3:-3}
[ -x "$program" ] || { echo "no program at $program: build the release preset first" >&2; exit 1; }
changing=$(dirname "$program")/../bench/quorvel_changing_scene
[ -x "$changing" ] || { echo "no $changing: build the release preset first" >&2; exit 1; }
for tool in sway swaymsg Xwayland Xvfb; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (bash scripts/deps.sh test)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/quorvel-wayland-bench-XXXXXX)
chmod 755 "$work"
runtime=$work/runtime
mkdir -m 700 "$runtime"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

as_compositor_user=()
if [ "$(id -u)" = 0 ]; then
  chown nobody:nogroup "$runtime"
  as_compositor_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
cat >"$work/config" <<EOF
output HEADLESS-1 resolution 1280x1024
xwayland enable
for_window [title=".*"] floating enable
exec sh -c 'xhost +si:localuser:$(id -un) >/dev/null; printf %s "\$DISPLAY" > "\$XDG_RUNTIME_DIR/x-display"'
EOF
chmod 644 "$work/config"
env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
  WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 "${as_compositor_user[@]}" \
  sway -c "$work/config" >"$work/sway.log" 2>&1 &
sway_pid=$!
pids+=("$sway_pid")
for _ in $(seq 200); do [ -s "$runtime/x-display" ] && break; sleep 0.05; done
[ -s "$runtime/x-display" ] || { echo "sway did not start:" >&2; cat "$work/sway.log" >&2; exit 1; }
xwayland_display=$(cat "$runtime/x-display")
sway_uid=$(stat -c %u "$runtime")
export XDG_RUNTIME_DIR=$runtime
WAYLAND_DISPLAY=$(cd "$runtime" && ls wayland-* | grep -v lock | head -n1)
export WAYLAND_DISPLAY
export SWAYSOCK=$runtime/sway-ipc.$sway_uid.$sway_pid.sock

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/xvfb-display" \
  2>/dev/null &
xvfb_pid=$!
pids+=("$xvfb_pid")
for _ in $(seq 300); do grep -q . "$work/xvfb-display" 2>/dev/null && break; sleep 0.05; done
xvfb_display=":$(head -n1 "$work/xvfb-display")"

# Nanoseconds of processor time of the processes given, all their threads (the scheduler's own
# count: clock ticks of 10 ms are too coarse for programs that use well under 1 %).
cpu_ns() {
  local total=0 pid task
  for pid in "$@"; do
    for task in /proc/"$pid"/task/*; do
      total=$((total + $(cut -d' ' -f1 "$task/schedstat" 2>/dev/null || echo 0)))
    done
  done
  echo "$total"
}

# wlroots starts Xwayland in a process of its own, not a child of sway's: found by its display.
xwayland_pid() {
  pgrep -f "^Xwayland $xwayland_display( |\$)" | head -n1
}

# Starts the program (the environment given first), waits for its first frames, optionally
# moves to workspace 2, then measures. Prints the CPU of all, the program's alone (both in % of
# a core) and the frames a second.
measure() {
  local where=$1 hidden=$2
  shift 2
  local binary=$program
  if [ "$1" = changing ]; then
    binary=$changing
    shift
  fi
  local log=$work/frames
  rm -f "$log"
  env "$@" QUORVEL_PLATFORM_FRAME_LOG="$log" "$binary" >/dev/null 2>&1 &
  local pid=$!
  pids+=("$pid")
  for _ in $(seq 200); do [ -s "$log" ] && break; sleep 0.05; done
  sleep 1
  local others=()
  case $where in
    wayland) others=("$sway_pid") ;;
    xwayland) others=("$sway_pid" "$(xwayland_pid)") ;;
    xvfb) others=("$xvfb_pid") ;;
  esac
  if [ "$hidden" = 1 ]; then
    swaymsg workspace 2 >/dev/null
    sleep 1
  fi
  local before frames_before start end after frames_after own_before own_after
  before=$(cpu_ns "$pid" "${others[@]}")
  own_before=$(cpu_ns "$pid")
  frames_before=$(wc -l <"$log")
  start=$(date +%s%N)
  sleep "$seconds"
  after=$(cpu_ns "$pid" "${others[@]}")
  own_after=$(cpu_ns "$pid")
  frames_after=$(wc -l <"$log")
  end=$(date +%s%N)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  if [ "$hidden" = 1 ]; then
    swaymsg workspace 1 >/dev/null
  fi
  awk -v t=$((after - before)) -v o=$((own_after - own_before)) -v ns=$((end - start)) \
    -v f=$((frames_after - frames_before)) \
    'BEGIN { printf "%.3f %.3f %.1f\n", 100 * t / ns, 100 * o / ns, f / (ns / 1e9) }'
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

names=(hidden-wayland hidden-xwayland visible-wayland visible-xwayland visible-xvfb
       changing-shm changing-egl)
for name in "${names[@]}"; do : >"$work/$name"; done
for round in $(seq "$rounds"); do
  measure wayland 1 -u DISPLAY >>"$work/hidden-wayland"
  measure xwayland 1 DISPLAY="$xwayland_display" QUORVEL_PLATFORM_VIDEO=x11 \
    >>"$work/hidden-xwayland"
  measure wayland 0 -u DISPLAY >>"$work/visible-wayland"
  measure xwayland 0 DISPLAY="$xwayland_display" QUORVEL_PLATFORM_VIDEO=x11 \
    >>"$work/visible-xwayland"
  measure xvfb 0 -u WAYLAND_DISPLAY DISPLAY="$xvfb_display" >>"$work/visible-xvfb"
  measure wayland 0 changing -u DISPLAY >>"$work/changing-shm"
  measure wayland 0 changing -u DISPLAY QUORVEL_PLATFORM_PRESENT=gl >>"$work/changing-egl"
  echo "round $round of $rounds done" >&2
done

printf '%-18s %12s %14s %8s\n' "" "CPU % core" "program alone" "fps"
for name in "${names[@]}"; do
  printf '%-18s %12s %14s %8s\n' "$name" "$(cut -d' ' -f1 "$work/$name" | median)" \
    "$(cut -d' ' -f2 "$work/$name" | median)" "$(cut -d' ' -f3 "$work/$name" | median)"
done
# The compositor's own share with no client at all, for reference.
idle_before=$(cpu_ns "$sway_pid")
sleep "$seconds"
idle_after=$(cpu_ns "$sway_pid")
awk -v t=$((idle_after - idle_before)) -v s="$seconds" \
  'BEGIN { printf "sway with no window: %.3f %% of a core\n", 100 * t / (s * 1e9) }'
ratio() {
  awk -v a="$(cut -d' ' -f1 "$work/$1" | median)" -v b="$(cut -d' ' -f1 "$work/$2" | median)" \
    'BEGIN { if (b > 0) printf "%.2f\n", a / b; else print "n/a" }'
}
echo "hidden, Wayland / Xwayland:            $(ratio hidden-wayland hidden-xwayland)"
echo "visible unchanged, Wayland / Xwayland: $(ratio visible-wayland visible-xwayland)"
echo "visible unchanged, Wayland / Xvfb:     $(ratio visible-wayland visible-xvfb)"
echo "changing, shared memory / EGL swaps:   $(ratio changing-shm changing-egl)"
