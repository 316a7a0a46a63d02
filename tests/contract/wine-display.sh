#!/bin/sh
# Runs a Windows program under Wine on a private virtual X display (Xvfb) that ends with it.
# Usage: wine-display.sh WINE_RUN PREFIX PROGRAM.exe [ARGUMENT...]
#   WINE_RUN is cmake/wine-run.sh, PREFIX its Wine prefix; the program's exit code is ours.
# Wine's desktop belongs to the display of the process that started it, so the display stays
# up until the prefix's Wine server has ended, and with it that desktop: a later run on another
# display then starts a desktop of its own.
set -eu

if [ "$#" -lt 3 ]; then
    echo "usage: $0 WINE_RUN PREFIX PROGRAM.exe [ARGUMENT...]" >&2
    exit 2
fi
prefix=$2

work=$(mktemp -d)
server=
stop() {
    WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT TERM

# A desktop left by a run that was killed would still belong to its display, which is gone.
WINEPREFIX=$prefix wineserver -w 2>/dev/null || true

# The server writes its display number to the pipe once it accepts connections.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" \
    </dev/null >/dev/null 2>"$work/xvfb.log" &
server=$!
number=
read -r number <"$work/display" || true
if [ -z "$number" ]; then
    echo "$0: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi

status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
