#!/usr/bin/env bash
# Installs what the tests need, then builds and runs every test: the Windows executable with its
# math tests under Wine and its ZIP package, then the native build, whose checks include the
# Windows executable's under Wine (so the Windows build comes first).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test

# The Wine servers of the test prefixes linger a few seconds after their last program; stop
# them when the run ends, however it ends.
stop_wine() {
  local prefix
  for prefix in build/windows/wine/prefix build/dev/tests/wine/prefix; do
    if [ -d "$prefix" ]; then
      WINEPREFIX="$PWD/$prefix" wineserver -k 2>/dev/null || true
    fi
  done
}
trap stop_wine EXIT

cmake --workflow --preset windows
cmake --build --preset windows --target package
cmake --workflow --preset dev
