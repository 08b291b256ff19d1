#!/usr/bin/env bash
# Builds both targets (host onbname, plain and under ASan/UBSan, and the DOS
# ONBNAME.COM), runs every test (unit tests, host scenarios with the fault
# sweep and the bad-input table, DOS scenarios in DOSBox, the release and
# floppy checks, the Registry Editor check under Wine), then every fuzz
# target for a bounded time. Both run whatever the other gives; the last
# lines say how each went, and the status is 1 when either failed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${ONBNAME_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONBNAME_TESTS=ON >/dev/null
ninja -C "$build"
tests=passed
fuzz=passed
(cd "$build" && ctest --output-on-failure -j "$(nproc)") || tests=FAILED
bash fuzz/run.sh || fuzz=FAILED
echo "tests (ctest in $build): $tests"
echo "fuzz targets (fuzz/run.sh): $fuzz"
[ "$tests" = passed ] && [ "$fuzz" = passed ]
