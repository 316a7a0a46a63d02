#!/usr/bin/env bash
# Installs what the tests need, then builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
cmake --workflow --preset dev
