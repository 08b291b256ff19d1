#!/usr/bin/env bash
# Builds both targets (host onbname, plain and under ASan/UBSan, and the DOS
# ONBNAME.COM), runs every fuzz target for a bounded time, then every test:
# unit tests, host scenarios (fault sweep and bad-input table among them),
# DOS scenarios in DOSBox, the Registry Editor check under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${ONBNAME_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONBNAME_TESTS=ON >/dev/null
ninja -C "$build"
bash fuzz/run.sh
cd "$build"
ctest --output-on-failure -j "$(nproc)"
