#!/bin/sh
# Runs a Windows program under Wine in a private prefix, creating the prefix on first use.
# Usage: wine-run.sh PREFIX PROGRAM.exe [ARGUMENT...]   runs the program; its exit code is ours
#        wine-run.sh PREFIX --create                     only makes sure that the prefix exists
# Concurrent callers share one creation: the first creates the prefix while the others wait.
set -eu

if [ "$#" -lt 2 ]; then
    echo "usage: $0 PREFIX PROGRAM.exe [ARGUMENT...] | $0 PREFIX --create" >&2
    exit 2
fi
prefix=$1
shift

WINEPREFIX=$prefix
# Quiet by default; callers that need a trace (e.g. +relay) set their own.
WINEDEBUG=${WINEDEBUG:--all}
# No .NET or HTML engine (Wine would offer to download them while creating the prefix) and no
# menu entries written to the user's desktop.
WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
WINEARCH=win32
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES WINEARCH

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/.created" ]; then
    # A creation that was interrupted may have left its server behind.
    wineserver -k 9>&- 2>/dev/null || true
    rm -rf "$prefix"
    # No Wine process may inherit the lock or the caller's output: the servers outlive us.
    wineboot --init </dev/null >/dev/null 2>&1 9>&-
    # Direct3D without Wine's command-stream thread: with it, a process that ends right after
    # releasing its device now and then hangs in Wine's own exit and is killed by the Wine
    # server a second later (exit status 137 instead of the program's code).
    wine reg add 'HKCU\Software\Wine\Direct3D' /v csmt /t REG_DWORD /d 0 /f \
        </dev/null >/dev/null 2>&1 9>&-
    # The platform's contract runs on a display without a window manager: its windows are not
    # to wait for one (Wine gives a managed window two seconds to be withdrawn when it goes).
    wine reg add 'HKCU\Software\Wine\AppDefaults\quorvel_contract_tests.exe\X11 Driver' \
        /v Managed /d N /f </dev/null >/dev/null 2>&1 9>&-
    wineserver --wait 9>&-
    touch "$prefix/.created"
fi
exec 9>&-

if [ "$1" = --create ]; then
    exit 0
fi
exec wine "$@"
