#!/usr/bin/env bash
# Installs what the tests need, checks the formatting of every C++ source, then builds and runs
# every test: the Windows executable, its math tests and the platform's contract against the
# real system under Wine, its ZIP and its installer; then the whole project built with Clang and
# its tests that need no display; then the native Debug build with sanitizers, whose checks
# include the Windows executable's and installer's under Wine (so the Windows build comes first)
# and Debian's checkers on the Linux packages; then the optimised native build that the run
# command ships, with the same tests, and its end-to-end checks once more under a real window
# manager (the error box's under two more).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test

# The presets fix no job count: builds take Ninja's (from the processor count), and tests as
# many at once as the machine has processors, unless CTEST_PARALLEL_LEVEL says otherwise.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# Formatting first: it takes a second. Every C++ file of the repository that git tracks or would
# track, so that a new file is checked before it is added; build trees are ignored.
git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' |
  xargs -0 clang-format --dry-run --Werror

# The Wine servers of the test prefixes linger a few seconds after their last program; stop
# them when the run ends, however it ends.
stop_wine() {
  local prefix
  for prefix in build/windows/wine/prefix build/{dev,release}/tests/wine/{,installer-}prefix; do
    if [ -d "$prefix" ]; then
      WINEPREFIX="$PWD/$prefix" wineserver -k 2>/dev/null || true
    fi
  done
}
trap stop_wine EXIT

cmake --workflow --preset windows
cmake --build --preset windows --target package
cmake --workflow --preset clang
cmake --workflow --preset dev
cmake --workflow --preset release

# The end-to-end checks once more with a window manager (openbox) on every display they make:
# the frame around the window, focus at start, the close button, minimising, restoring and
# maximising go through it, as users meet them. The error box's checks also under fluxbox and
# evilwm, managers that map a window later than openbox does and take no focus for it.
XHARNESS_WINDOW_MANAGER=openbox ctest --preset release -L e2e
for manager in fluxbox evilwm; do
  XHARNESS_WINDOW_MANAGER=$manager ctest --preset release -L e2e -R ErrorBox
done
