#!/usr/bin/env bash
# Builds both targets (host onbname, plain and under ASan/UBSan, and the DOS
# ONBNAME.COM) and runs every test: unit tests, host scenarios, DOS scenarios.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${ONBNAME_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
